/*
 * Tests for the texture editor's Qt front end: the frame window and its menus, the dialogs,
 * keyboard routing between child windows, the clipboard, and screenshots of the windows at work.
 * Most tests build a Session in a scratch directory. The Session records opened links in s.opened
 * and shown messages in s.prompts. It answers modal dialogs in turn from the callbacks queued in
 * s.modal, and file choices from s.files. Tests drive widgets with clicks, key and focus events,
 * then check the widgets and the shared settings objects. Tests that send keys first make the
 * frame the active window and wait for it, because keys go to the focus widget.
 */
#include <QPlainTextEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextBlock>
#include <QInputDialog>
// The main window, the dialogs, and a picture of the windows at work.
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "texture-editor/tests/gui_support.h"
#include "texture-editor/tests/gui_wad.h"
#include "testsupport/screenshot.h"

using namespace dappen_gui_test;

namespace {

// Sends a focus-out straight to the widget, so its checks on leaving run without a shown window or
// a real change of focus.
void Leave(QWidget* w)
{
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

// Returns the captions of the Internet menu's actions in menu order, so a test can compare them
// with an expected list.
std::vector<std::string> LinkCaptions(TMainForm* m)
{
    std::vector<std::string> out;
    for (QAction* a : m->mInternet->actions())
        out.push_back(a->text().toStdString());
    return out;
}

} // namespace

// Each case gets its own Session, built with windows deferred, so internet.ini can be written
// before CreateWindows reads it.
TEST(DappenMainWindow, LinksComeFromInternetIni)
{
    struct Case {
        const char* ini;
        std::vector<std::string> captions;
        // Whether the Internet menu itself is shown, apart from how many links it holds.
        bool visible;
    };
    // The cases show the rules: entries stop at the first missing number (url2 after url0 is not
    // read), an entry without a bar is skipped while reading goes on, and a file without a [Net]
    // section hides the menu.
    const Case cases[] = {
        {"[Net]\r\nurl0=Home|http://example.org/\r\nurl2=Far|http://far/\r\n", {"Home"}, true},
        {"[Net]\r\nurl0=no bar here\r\nurl1=Two|x\r\n", {"Two"}, true},
        {"[Net]\r\nurl0=no bar\r\n", {}, true},
        {"[Other]\r\nurl0=A|b\r\n", {}, false},
    };
    for (const Case& c : cases) {
        Session s(false);
        testsupport::writeText(s.dir / "bin" / "internet.ini", c.ini);
        s.CreateWindows();
        EXPECT_EQ(LinkCaptions(s.main), c.captions) << c.ini;
        EXPECT_EQ(s.main->mInternet->menuAction()->isVisible(), c.visible) << c.ini;
    }
    Session s(false);
    // The file is still read when its name is written in other case, and the text after the bar is
    // handed on as written, even when it is empty.
    testsupport::writeText(s.dir / "bin" / "Internet.INI", "[Net]\r\nurl0=Site|www.example.org\r\nurl1=Empty|\r\n");
    s.CreateWindows();
    ASSERT_EQ(s.main->mInternet->actions().size(), 2);
    s.main->mInternet->actions()[0]->trigger();
    s.main->mInternet->actions()[1]->trigger();
    // Triggering each action hands its target to the opener in the order triggered; the empty
    // target is passed on too, not dropped.
    EXPECT_EQ(s.opened, (std::vector<std::string>{"www.example.org", ""}));
}

// Without the help file, nothing is opened and the message names it in lower case. Once written
// beside the program, its exact path is opened.
TEST(DappenMainWindow, HelpOpensTheFileBesideTheProgramOrSaysItIsMissing)
{
    Session s;
    s.main->HelpTopicsClick();
    EXPECT_TRUE(s.opened.empty());
    EXPECT_NE(s.LastMessage().find("dappen.hlp"), std::string::npos);
    testsupport::writeText(s.dir / "bin" / "DAPPEN.HLP", "help");
    s.main->HelpTopicsClick();
    ASSERT_EQ(s.opened.size(), 1u);
    EXPECT_EQ(s.opened[0], (s.dir / "bin" / "DAPPEN.HLP").string());
    s.main->AboutClick();
    // About shows its text through the same message path, so LastMessage holds the version.
    EXPECT_NE(s.LastMessage().find("1.0.1"), std::string::npos);
}

TEST(DappenMainWindow, MissingGlobalPaletteIsReportedAndTheProgramGoesOn)
{
    // This Session starts without a global palette, so one prompt is shown at start-up.
    Session s(true, false);
    EXPECT_EQ(s.main->GlobalPalette, nullptr);
    ASSERT_EQ(s.prompts.asked.size(), 1u);
    // The reader's message first, then what the user can do about it.
    const std::string text = s.prompts.asked[0].text;
    const std::string missing = (s.dir / "bin" / "palette.lmp").string();
    // rfind with position 0 is a starts-with check: the stream reader's own error must open the
    // message, before any advice.
    EXPECT_EQ(text.rfind("TBaseStreamHandler.LoadFromFile error : " + missing + " not found.", 0), 0u) << text;
    for (const std::string& part : {std::string("\"palette.lmp\""), (s.dir / "bin").string(), std::string("Preference"),
                                   std::string("Global Palette Path")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    // The program goes on after the prompt: the window restorer exists, and a library and an
    // editor still open without a palette.
    ASSERT_NE(s.main->WinRestorer, nullptr);
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    ASSERT_EQ(b->Items->Count(), 4);
    b->SelectIndex(0);
    b->EditViewDetailedClick();
    ASSERT_NE(s.ActiveEditor(), nullptr);
}

TEST(DappenMainWindow, PaletteChosenInPreferenceIsLoadedAtOnceWhenNoneIs)
{
    Session s(true, false);
    ASSERT_EQ(s.main->GlobalPalette, nullptr);
    // Prompts already shown at start-up; later counts are taken relative to this.
    const auto asked = s.prompts.asked.size();
    // A path that still does not lead to a palette says so again.
    s.modal = {[&](QDialog& d) {
                   // The two callbacks answer the first and second opening of Preference, in that
                   // order; the casts take the dialog to be the preference form.
                   auto& p = static_cast<Tfrm_Preference&>(d);
                   p.txt_PalPath->setText(QString::fromStdString((s.dir / "nowhere.lmp").string()));
                   p.btn_OK->click();
                   return int(QDialog::Accepted);
               },
               [&](QDialog& d) {
                   auto& p = static_cast<Tfrm_Preference&>(d);
                   // btn_PalPath takes its answer from s.files, so the fixture path lands in the
                   // edit before OK.
                   s.files = {s.File(testsupport::fixture("palette/palette.lmp"))};
                   p.btn_PalPath->click();
                   p.btn_OK->click();
                   return int(QDialog::Accepted);
               }};
    s.main->sb_Preference->click();
    // A path that leads nowhere leaves the palette unset and adds exactly one prompt.
    EXPECT_EQ(s.main->GlobalPalette, nullptr);
    ASSERT_EQ(s.prompts.asked.size(), asked + 1);
    EXPECT_NE(s.LastMessage().find("nowhere.lmp not found."), std::string::npos) << s.LastMessage();
    s.main->sb_Preference->click();
    // The second path loads at once, without a restart, and without a further prompt.
    ASSERT_NE(s.main->GlobalPalette, nullptr) << s.LastMessage();
    EXPECT_EQ(s.prompts.asked.size(), asked + 1);
    // A library opened now is drawn with it: the colours come from the file itself.
    const auto raw = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Palette, s.main->GlobalPalette);
    // Entry 200 starts at byte 3 × 200 = 600 of the file, stored red, green, blue; the quad holds
    // them reversed, blue from byte 602 first.
    EXPECT_EQ(s.main->GlobalPalette->RGBQuad(200), (TRGBQuad{raw[602], raw[601], raw[600], 0}));
    // With a palette loaded, a changed path waits for the next start.
    TMy256Palette* loaded = s.main->GlobalPalette;
    // Now a palette is loaded, so a new path is stored but not loaded: the pointer and the prompt
    // count stay unchanged.
    s.modal = {[&](QDialog& d) {
        auto& p = static_cast<Tfrm_Preference&>(d);
        p.txt_PalPath->setText(QString::fromStdString((s.dir / "other.lmp").string()));
        p.btn_OK->click();
        return int(QDialog::Accepted);
    }};
    s.main->sb_Preference->click();
    EXPECT_EQ(s.main->GlobalPalette, loaded);
    EXPECT_EQ(s.prompts.asked.size(), asked + 1);
}

// Maximising a child fills the frame's area, and the child keeps it when shown again.
TEST(DappenMainWindow, MaximisedChildrenFillTheFrame)
{
    Session s;
    // A fixed frame size makes the viewport size the same on each run.
    s.main->resize(900, 640);
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    b->SelectIndex(0);
    b->EditViewDetailedClick();
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    for (QWidget* child : {static_cast<QWidget*>(b), static_cast<QWidget*>(e)}) {
        // Each child lives inside a QMdiSubWindow, which is what is maximised and restored.
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        ASSERT_NE(sub, nullptr);
        s.main->MdiArea->setActiveSubWindow(sub);
        sub->showMaximized();
        QApplication::processEvents();
        const QSize area = s.main->MdiArea->viewport()->size();
        EXPECT_TRUE(sub->isMaximized()) << child->metaObject()->className();
        EXPECT_EQ(sub->size(), area) << child->metaObject()->className();
        sub->showNormal();
        QApplication::processEvents();
        // Restoring must give back a smaller window, not keep the maximised size.
        EXPECT_LT(sub->width(), area.width()) << child->metaObject()->className();
    }
}

// Tiling keeps every child inside the visible area, also when their least sizes do not fit
// without a scroll bar.
TEST(DappenMainWindow, TiledChildrenStayInsideTheVisibleArea)
{
    // Four copies of one library under the names w0.wad to w3.wad give four browser children to
    // tile.
    Session s;
    s.main->resize(900, 640);
    for (int i = 0; i < 4; ++i)
        s.Open(s.dir.copyFixture("wad/hintskip.wad", "w" + std::to_string(i) + ".wad"));
    struct Case {
        const char* name;
        QToolButton* button;
    };
    // Both tile buttons are run in turn on the same four children.
    for (const Case& c : {Case{"horizontally", s.main->sb_TileHorizontally}, Case{"vertically", s.main->sb_TileVertical}}) {
        c.button->click();
        QApplication::processEvents();
        QMdiArea* area = s.main->MdiArea;
        const QRect visible = area->viewport()->rect();
        for (QMdiSubWindow* sub : area->subWindowList()) {
            const QRect g = sub->geometry();
            if (c.button == s.main->sb_TileHorizontally) {
                EXPECT_EQ(g.left(), 0) << c.name;
                // QRect::right is left + width − 1, so equal right edges mean the child is exactly
                // as wide as the viewport.
                EXPECT_EQ(g.right(), visible.right()) << c.name << ": the close button stays in view";
            } else {
                EXPECT_EQ(g.top(), 0) << c.name;
                EXPECT_EQ(g.bottom(), visible.bottom()) << c.name;
            }
            EXPECT_GE(g.width(), sub->minimumWidth());
            EXPECT_GE(g.height(), sub->minimumHeight());
        }
        // Only the scroll bar across the tiling direction is checked: children laid side by side
        // may still need the other one.
        EXPECT_FALSE(c.button == s.main->sb_TileHorizontally ? area->horizontalScrollBar()->isVisible()
                                                              : area->verticalScrollBar()->isVisible())
            << c.name;
    }
}

TEST(DappenMainWindow, SizeLimitsAndChildToolBars)
{
    Session s;
    // Asked for 100 × 100, the frame keeps at least 380 × 240.
    s.main->resize(100, 100);
    EXPECT_GE(s.main->width(), 380);
    EXPECT_GE(s.main->height(), 240);
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    EXPECT_TRUE(s.main->FormBrowserToolBar->isVisibleTo(s.main));
    // The other kind of child's buttons fail as a wrong cast.
    Guarded([&] { s.main->ActiveEditor(); });
    EXPECT_EQ(s.LastMessage(), "Invalid class typecast");
    b->CloseWindow();
    // Runs the deferred delete from CloseWindow, so the browser is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.main->FormBrowserToolBar->isVisibleTo(s.main));
    // The child tool bar stays until the next mouse move over the empty MDI area hides both child
    // tool bars.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(s.main->MdiArea->viewport(), &move);
    EXPECT_FALSE(s.main->FormBrowserToolBar->isVisibleTo(s.main));
    EXPECT_FALSE(s.main->EditorFormToolBar->isVisibleTo(s.main));
    // Without children the frame's own File menu is back.
    EXPECT_EQ(s.main->menuBar()->actions().at(0)->menu(), s.main->FileMenu);
}

// The dialog is checked without a Session; focus-outs come from Leave.
TEST(DappenDialogs, CreateDialogValidatesSizesWhenLeft)
{
    TFormCreateGraphicDialog d;
    EXPECT_EQ(d.windowTitle(), "Create Item");
    EXPECT_TRUE(d.rb_MipMap->isChecked());
    EXPECT_EQ(d.me_Id->text(), "Unnamed");
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Widths are checked on leaving the edit: 40 becomes 48, 5 becomes 16, 3000 is held at 2048,
    // an empty edit gets 32, and 64 stays.
    for (const Case c : {Case{"40", "48"}, Case{"3000", "2048"}, Case{"", "32"}, Case{"5", "16"}, Case{"64", "64"}}) {
        d.me_Width->setText(c.typed);
        Leave(d.me_Width);
        EXPECT_EQ(d.me_Width->text().toStdString(), c.shown) << c.typed;
    }
    d.me_Width->setText("40");
    Leave(d.me_Width);
    // Switching to a flat keeps the width already checked (48) and changes the description.
    d.rb_Flat->click();
    EXPECT_EQ(d.me_Width->text(), "48");
    EXPECT_TRUE(d.l_Description->text().startsWith("Used for the pictures in the statusbar."));
    d.me_Height->setText("7");
    Leave(d.me_Height);
    // A flat's height of 7 is kept on leaving, with no rounding.
    EXPECT_EQ(d.me_Height->text(), "7");
    // Back to mip textures: both sizes are checked again.
    d.rb_MipMap->click();
    // Going back to a mip texture checks the height again, so 7 becomes 16.
    EXPECT_EQ(d.me_Height->text(), "16");
    d.me_Id->setText("stone wall two");
    Leave(d.me_Id);
    // Spaces in the name turn into underscores when the edit is left.
    EXPECT_EQ(d.me_Id->text(), "stone_wall_two");
    // Enter without leaving the edit takes the number as typed.
    d.show();
    d.me_Width->setText("40");
    // Return accepts without a focus-out, so Width gives the 40 as typed, unchecked.
    QTest::keyClick(d.me_Width, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Width(), 40);
    EXPECT_EQ(d.ItemKind(), 2);
    EXPECT_EQ(d.Id(), "stone_wall_two");
    EXPECT_TRUE(d.Modified());
}

TEST(DappenDialogs, FlatIntoMipOffersTheSubmipsTheSizeAllows)
{
    struct Case {
        int size;
        // Whether submip 1 to 4 may be chosen; entry 3 also tells whether creating a mip texture
        // is offered at all.
        std::array<bool, 4> enabled;
        int level;
    };
    // Level follows the first enabled submip: index 0 gives 1 for size 16, index 1 gives 2 for
    // size 24, index 3 gives 4 for size 6.
    for (const Case c : {Case{16, {true, true, true, true}, 1}, Case{24, {false, true, true, true}, 2},
                         Case{6, {false, false, false, true}, 4}, Case{7, {false, false, false, false}, 4}}) {
        TFormPasteFlatIntoMipMap d;
        d.SetFlatSize(c.size);
        EXPECT_EQ(d.rb_CreateMipMap->isEnabled(), c.enabled[3]) << c.size;
        // Size 7 offers no mip texture, so nothing more is checked for it.
        if (!c.enabled[3])
            continue;
        d.rb_CreateMipMap->click();
        EXPECT_FALSE(d.gb_SelectSubmips->isHidden());
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(d.rb_submip[i]->isEnabled(), c.enabled[i]) << c.size << " submip " << i + 1;
        EXPECT_EQ(d.Level, c.level) << c.size;
        // Hiding and showing again keeps what was allowed.
        d.rb_ReplaceCurrentGraphic->click();
        EXPECT_TRUE(d.gb_SelectSubmips->isHidden());
        // Action 1 stands for the replace choice and hides the submip group.
        EXPECT_EQ(d.Action, 1);
        d.rb_CreateMipMap->click();
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(d.rb_submip[i]->isEnabled(), c.enabled[i]) << c.size;
    }
    TFormPasteFlatIntoMipMap d;
    d.SetMatchingLevel(3);
    EXPECT_EQ(d.rb_PasteInto->text(), "Paste into submip3");
    // Level 0 drops the number from the caption and disables the choice.
    d.SetMatchingLevel(0);
    EXPECT_EQ(d.rb_PasteInto->text(), "Paste into submip");
    EXPECT_FALSE(d.rb_PasteInto->isEnabled());
}

// Every page of Preference shows its notes whole: the wrapped lines of the Browser page's
// notes were cut off at the dialog's design height.
TEST(DappenDialogs, PreferencePagesShowTheirNotesWhole)
{
    // Each tab is made current and laid out before its labels are measured.
    Session s;
    Tfrm_Preference& p = *s.preference;
    p.show();
    auto* tabs = p.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        for (QLabel* note : tabs->widget(i)->findChildren<QLabel*>()) {
            // Labels without word wrap are left out; only wrapped notes can need more height than
            // designed.
            if (!note->wordWrap())
                continue;
            SCOPED_TRACE(tabs->tabText(i).toStdString() + ": " + note->text().left(30).toStdString());
            // heightForWidth gives the height the wrapped text needs at the label's width, and the
            // label must also end inside its page.
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
            EXPECT_LE(note->mapTo(tabs->widget(i), QPoint(0, note->height())).y(), tabs->widget(i)->height());
        }
    }
    p.reject();
}

TEST(DappenDialogs, PreferenceColoursApplyAtOnceOtherValuesOnOk)
{
    Session s;
    Tfrm_Preference& p = *s.preference;
    p.show();
    // Defaults at the first opening: width 128 and the third choice of the wad palette group.
    EXPECT_EQ(p.se_DispGrafWidth->value(), 128);
    EXPECT_EQ(p.rg_UseWadPal->checkedId(), 2);
    s.colorAnswer = QColor(10, 20, 30);
    // The colour answer comes from s.colorAnswer and is stored at once, so the Cancel after it
    // keeps it.
    p.btn_BrowserColorClick();
    p.se_DispGrafWidth->setValue(64);
    p.se_ZoomRate->setValue(4);
    p.reject();
    // The colour is kept red in the low byte and blue in the third: 10 + 20 × 256 + 30 × 65536 =
    // 1971210.
    EXPECT_EQ(BrowserProperties->BackGroundColor, 30 << 16 | 20 << 8 | 10);
    // Cancel drops the width and zoom typed before it.
    EXPECT_EQ(BrowserProperties->DisplayGraphicWidth, 128);
    // Shown again, the controls come from the settings.
    p.show();
    EXPECT_EQ(p.se_DispGrafWidth->value(), 128);
    p.se_DispGrafWidth->setValue(64);
    p.se_ZoomRate->setValue(4);
    p.rg_UseWadPal->button(0)->click();
    // The file choice for the palette path is answered from s.files.
    s.files = {s.File(s.dir / "other.lmp")};
    p.btn_PalPathClick();
    // OK writes every value into the shared settings objects checked below.
    p.btn_OKClick();
    EXPECT_EQ(BrowserProperties->DisplayGraphicWidth, 64);
    EXPECT_EQ(BrowserProperties->UseWadPalette, 0);
    EXPECT_EQ(EditorProperties->ZoomRate, 4);
    EXPECT_EQ(MainFormProperties->GlobalPalettePath, (s.dir / "other.lmp").string());
    // New windows take the new values.
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // A browser opened after OK takes the new width and colour, and its editor the new zoom.
    EXPECT_EQ(b->Settings.DisplayGraphicWidth, 64);
    EXPECT_EQ(b->DrawGrid1->Color, QColor(10, 20, 30));
    b->SelectIndex(0);
    b->EditViewDetailedClick();
    EXPECT_EQ(s.ActiveEditor()->Zoom, 4);
}

TEST(DappenDialogs, ConsolePictureSizeGuess)
{
    TfGuessSizeOfGraphic d;
    EXPECT_EQ(d.windowTitle(), "Console picture found");
    EXPECT_EQ(d.lName->text(), "SUMPTIN");
    // 16384 bytes is guessed as 128 × 128, since 128 × 128 = 16384.
    d.SetCByteSize(16384);
    EXPECT_EQ(d.MaskEdit1->text(), "128");
    EXPECT_EQ(d.MaskEdit2->text(), "128");
    d.SetCByteSize(1000);
    // 1000 bytes has no exact square, so 32 × 31 = 992 is shown, which fits in 1000 and lets
    // Button1 be used.
    EXPECT_EQ(d.MaskEdit1->text(), "32");
    EXPECT_EQ(d.MaskEdit2->text(), "31");
    EXPECT_EQ(d.Label6->text(), "992");
    EXPECT_TRUE(d.Button1->isEnabled());
    d.CheckBox1->setChecked(false);
    d.MaskEdit1->setText("50");
    Leave(d.MaskEdit1);
    EXPECT_EQ(d.CWidth(), 50);
    // With CheckBox1 off, the width is free: 50 × 31 = 1550 bytes, more than the 1000 found, so
    // Button1 is disabled.
    EXPECT_EQ(d.Label6->text(), "1550");
    EXPECT_FALSE(d.Button1->isEnabled());
    d.Button2->click();
    // Button2 puts the width back to the guessed 32.
    EXPECT_EQ(d.CWidth(), 32);
}

TEST(DappenDialogs, ConsolePictureNoteWrapsOnlyBetweenWords)
{
    TfGuessSizeOfGraphic d;
    // The note must be shown and laid out before its text layouts hold lines.
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.Memo1->wordWrapMode(), QTextOption::WordWrap);
    QTextDocument* doc = d.Memo1->document();
    int lines = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextLayout* layout = b.layout();
        ASSERT_NE(layout, nullptr);
        const QString text = b.text();
        // The last line of each block is skipped, since it ends where the text ends rather than at
        // a wrap.
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int end = line.textStart() + line.textLength();
            ++lines;
            // A line that ends in a space was broken between words.
            EXPECT_TRUE(end > 0 && text[end - 1].isSpace()) << "wrapped inside a word: \""
                                                            << text.mid(line.textStart(), line.textLength()).toStdString()
                                                            << "\"";
        }
    }
    // Each line is a good part of a sentence, not a few words left over from a broken line.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (int i = 0; i + 1 < b.layout()->lineCount(); ++i)
            EXPECT_GE(b.layout()->lineAt(i).textLength(), 30) << b.text().toStdString();
    // The dialog is shown without exec, so it is closed here.
    d.reject();
}

TEST(DappenDialogs, RenameQueryShowsItsTitleWhole)
{
    Session s;
    // The hooks are saved and Qt's own are installed, so InputQuery shows a real QInputDialog.
    const TGuiHooks saved = Hooks();
    InstallQtHooks();
    int width = 0, needed = 0;
    // The timer runs once the dialog's event loop has started, so the dialog is then the active
    // modal widget.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        QFont bold = dlg->font();
        bold.setBold(true);
        const QString title = dlg->windowTitle() + QString::fromUtf8(" \u2014 ") + QGuiApplication::applicationDisplayName();
        // The needed width is the bold caption, with the separator and program name the title bar
        // adds, plus three line heights for the bar's buttons.
        needed = QFontMetrics(bold).horizontalAdvance(title) + 3 * QFontMetrics(bold).height();
        width = dlg->width();
        EXPECT_EQ(dlg->textValue(), "wall");
        dlg->reject();
    });
    // Rejecting the dialog makes InputQuery return false; the text passed in must show as the
    // dialog's value.
    EXPECT_FALSE(Hooks().InputQuery("Renaming item", "Enter new name for item", "wall"));
    // The saved hooks are put back so later tests get the test hooks again.
    Hooks() = saved;
    EXPECT_GT(needed, 0) << "no input dialog was shown";
    EXPECT_GE(width, needed) << "the title bar cuts the caption";
}

TEST(DappenScreens, MainWindowWithBrowserAndEditor)
{
    Session s;
    s.main->resize(1000, 700);
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/cr8_czg.wad"));
    // Fixed geometries for both children make the picture the same on each run.
    qobject_cast<QMdiSubWindow*>(b->parentWidget())->setGeometry(0, 0, 620, 560);
    b->LayoutGrid();
    // Index 3 of this library picks the item drawn in the editor.
    b->SelectIndex(3);
    b->EditViewDetailedClick();
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    qobject_cast<QMdiSubWindow*>(e->parentWidget())->setGeometry(560, 40, 420, 480);
    QApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(s.main, testsupport::screenshotDir() + "/dappen_main.png"));
}

TEST(DappenClipboard, SystemClipboardCarriesItemsWithTheirPalette)
{
    Session s(false);
    TQtClipboard clip;
    TMy256Palette pal;
    // The palette comes from a generated ramp, so the round trip does not depend on a file.
    TMemoryStream ps(RampPalette(77));
    pal.LoadFromStream(ps);
    TMipMapGraphic mip;
    mip.SetPalette(&pal);
    TMemoryStream st(dappen_test::MakeMip("cliptex", 16, 8, 3));
    mip.LoadFromStream(st);
    const TClipboardData put = mip.SaveToClipboardFormat();
    // A mip texture puts its palette on the clipboard with its data.
    ASSERT_TRUE(put.Palette);
    clip.SetData(put);
    EXPECT_TRUE(clip.HasFormat(cfMipMapGraphic));
    // Only the format that was set is reported; the flat format stays absent.
    EXPECT_FALSE(clip.HasFormat(cfFlatSizeGraphic));
    auto got = clip.GetData(cfMipMapGraphic);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Data, put.Data);
    ASSERT_TRUE(got->Palette);
    // Data and palette come back unchanged, and loading them gives the name and width again.
    EXPECT_EQ(got->Palette->Entries, put.Palette->Entries);
    TMipMapGraphic back;
    back.LoadFromClipboardFormat(*got);
    EXPECT_EQ(back.GetName(), "cliptex");
    EXPECT_EQ(back.Width, 16);

    TBitmap bmp(3, 2);
    bmp.SetPixel(2, 1, TRGBQuad{1, 2, 3, 0});
    // Setting a bitmap replaces the clipboard content, so the mip texture format is gone after it.
    clip.SetBitmap(bmp);
    EXPECT_TRUE(clip.HasBitmap());
    EXPECT_FALSE(clip.HasFormat(cfMipMapGraphic));
    auto b = clip.GetBitmap();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Width(), 3);
    // Pixel (2, 1) is the last one of the 3 × 2 bitmap, so a wrong row length would move it.
    EXPECT_EQ(b->Pixel(2, 1), (TRGBQuad{1, 2, 3, 0}));
}

TEST(DappenScreens, Dialogs)
{
    // Each dialog is shown before its screenshot is taken.
    Session s;
    TFormCreateGraphicDialog create;
    create.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&create, testsupport::screenshotDir() + "/dappen_create.png"));
    s.preference->show();
    EXPECT_TRUE(testsupport::saveScreenshot(s.preference, testsupport::screenshotDir() + "/dappen_preference.png"));
    TFormPasteFlatIntoMipMap place;
    // A flat of size 32 with level 2 matched gives the create page the picture shows.
    place.SetFlatSize(32);
    place.SetMatchingLevel(2);
    place.rb_CreateMipMap->click();
    place.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&place, testsupport::screenshotDir() + "/dappen_place.png"));
}

namespace {

// Types a key as a user does: into the widget that has the keyboard focus.
void Type(Session& s, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
{
    // Falls back to the frame when nothing has focus, so the key still goes to a window.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : static_cast<QWidget*>(s.main), key, mods);
}

// Whether a line edit shows `text` whole, without scrolling it sideways.
bool ShowsWhole(QLineEdit* e, const QString& text)
{
    // A line edit keeps 2 pixels of its own on each side of the text and room for the cursor.
    const int room = e->contentsRect().width() - e->textMargins().left() - e->textMargins().right() - 2 * 2 - 1;
    // The text must match exactly and fit the room left, so the edit shows it without scrolling
    // sideways.
    return e->text() == text && e->fontMetrics().horizontalAdvance(text) <= room;
}

} // namespace

TEST(DappenKeys, NewWadTakesTheKeysAtOnce)
{
    Session s;
    s.main->activateWindow();
    // Keys go to the focus widget only while the frame is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.main));
    TFormBrowser* first = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // The click gives the grid focus; Ctrl+C then copies its selected item to the session
    // clipboard.
    QTest::mouseClick(first->DrawGrid1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(first->DrawGrid1->hasFocus());
    Type(s, Qt::Key_C);
    ASSERT_TRUE(s.clipboard.HasFormat(cfMipMapGraphic));
    QTest::mouseClick(s.main->sb_NewWadFile, Qt::LeftButton);
    TFormBrowser* fresh = s.ActiveBrowser();
    ASSERT_NE(fresh, first);
    EXPECT_EQ(fresh->windowTitle(), "Unnamed.wad");
    Type(s, Qt::Key_V);
    // The new library holds only the pasted item, and the first one keeps its 4 items.
    EXPECT_EQ(fresh->Items->Count(), 1) << "Ctrl+V goes into the new library";
    EXPECT_EQ(first->Items->Count(), 4);
}

TEST(DappenKeys, EditorKeysWorkAfterADialog)
{
    Session s;
    s.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.main));
    const auto path = s.dir / "keys.wad";
    // A library with a single 16 × 16 item, so the first click selects it.
    testsupport::writeBytes(path, BuildWad({{"wall", 'D', dappen_test::MakeMip("wall", 16, 16)}}));
    TFormBrowser* b = s.Open(path);
    QTest::mouseClick(b->DrawGrid1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // Return on the grid opens the selected item in an editor, which takes the focus.
    Type(s, Qt::Key_Return, Qt::NoModifier);
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isAncestorOf(QApplication::focusWidget()));
    // Edit > Resample... runs its real dialog, which the user closes with OK.
    s.modal.push_back([](QDialog& d) {
        // The OK click is queued to run once exec has started the dialog's own loop.
        QTimer::singleShot(0, &d, [&d] { QTest::mouseClick(d.findChild<QPushButton*>("OKBtn"), Qt::LeftButton); });
        return d.exec();
    });
    e->EditResample->trigger();
    ASSERT_TRUE(e->Modified);
    // The dialog gives the front back to the frame asynchronously, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == s.main; }));
    EXPECT_TRUE(e->isAncestorOf(QApplication::focusWidget()));
    // Ctrl+U (Update) reaches the editor without a click into it first.
    Type(s, Qt::Key_U);
    // Ctrl+U writes the item back: the editor is no longer modified and its library is.
    EXPECT_FALSE(e->Modified);
    EXPECT_TRUE(b->Modified);
}

TEST(DappenMainWindow, ChildrenOpenLargeEnoughForTheirContent)
{
    Session s;
    s.main->resize(1000, 700);
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // Item 1 is opened so the editor shows an item other than the first.
    ASSERT_TRUE(b->SelectIndex(1));
    b->EditViewDetailedClick();
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    for (QWidget* child : {static_cast<QWidget*>(b), static_cast<QWidget*>(e)}) {
        SCOPED_TRACE(child->objectName().toStdString());
        EXPECT_GE(child->width(), child->minimumSizeHint().width());
        EXPECT_GE(child->height(), child->minimumSizeHint().height());
        auto* status = child->findChild<QStatusBar*>("StatusBar");
        ASSERT_NE(status, nullptr);
        EXPECT_GE(status->width(), status->minimumSizeHint().width());
        // The status line must end inside the child and inside what the sub-window's frame shows.
        EXPECT_LE(status->geometry().bottom(), child->rect().bottom()) << "the status line shows whole";
        // ...and inside what the sub-window's frame leaves visible of the child
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        ASSERT_NE(sub, nullptr);
        const QRect shown = sub->contentsRect();
        const QRect statusInSub(status->mapTo(sub, QPoint(0, 0)), status->size());
        EXPECT_TRUE(shown.contains(statusInSub)) << "status " << statusInSub.y() << "+" << statusInSub.height()
                                                 << " in " << shown.y() << "+" << shown.height();
        for (QLabel* panel : status->findChildren<QLabel*>())
            if (panel->isVisible() && !panel->text().isEmpty()) {
                // Each visible panel with text must be wide enough for it, so no status text is
                // cut.
                EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text())) << panel->text().toStdString();
            }
    }
}

TEST(DappenDialogs, CreateItemSizesShowTheWholeNumber)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    bool shown = false;
    s.modal.push_back([&](QDialog& d) {
        // The cast throws if another dialog comes up first.
        auto& c = dynamic_cast<TFormCreateGraphicDialog&>(d);
        c.show();
        for (QLineEdit* edit : {c.me_Width, c.me_Height}) {
            edit->setFocus();
            edit->selectAll();
            // keyClicks replaces the selected text, so the edit ends up holding just 2048.
            QTest::keyClicks(edit, "2048");
            EXPECT_TRUE(ShowsWhole(edit, "2048")) << edit->objectName().toStdString();
        }
        shown = true;
        // Rejected leaves the library as it was.
        return int(QDialog::Rejected);
    });
    b->EditNew->trigger();
    EXPECT_TRUE(shown);
}

namespace {

// Returns null when the widget is not inside a sub-window.
QMdiSubWindow* SubOf(QWidget* child)
{
    return qobject_cast<QMdiSubWindow*>(child->parentWidget());
}

} // namespace

// When an editor closes, its own browser comes to the front, not the child that was active
// before it: Ctrl+S then saves the library the editor belonged to. Closed through its File
// menu and through the sub-window's close.
TEST(DappenKeys, ClosedEditorGivesTheFrontToItsOwnBrowser)
{
    Session s;
    s.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.main));
    // Two copies of one library under different names, so the browsers differ by file only.
    std::filesystem::copy_file(testsupport::fixture("wad/hintskip.wad"), s.dir.path() / "own.wad");
    TFormBrowser* other = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    TFormBrowser* own = s.Open(s.dir.path() / "own.wad");
    ASSERT_NE(own, other);
    // Even ways close through File > Close, odd ones through the sub-window; ways 2 and 3 first
    // make the other library the child active before the editor.
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE((way % 2 == 0 ? "File > Close" : "the sub-window's close") +
                     std::string(way < 2 ? "" : ", after a visit to the other library"));
        s.main->MdiArea->setActiveSubWindow(SubOf(own));
        ASSERT_TRUE(own->SelectIndex(0));
        own->EditViewDetailedClick();
        TfEditorForm* e = s.ActiveEditor();
        ASSERT_NE(e, nullptr);
        if (way >= 2) {
            // The user works in the other library a moment, then comes back to the editor.
            s.main->MdiArea->setActiveSubWindow(SubOf(other));
            s.main->MdiArea->setActiveSubWindow(SubOf(e));
        }
        // The QPointer turns null once the editor is deleted, which is what the wait checks.
        QPointer<TfEditorForm> guard(e);
        if (way % 2 == 0)
            e->FileClose->trigger();
        else
            SubOf(e)->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); })) << "the editor did not close";
        QApplication::processEvents();
        EXPECT_EQ(s.ActiveBrowser(), own);

        // Both libraries are marked modified so Ctrl+S shows which one it saved.
        own->SetModified(true);
        other->SetModified(true);
        Type(s, Qt::Key_S);
        EXPECT_FALSE(own->Modified) << "Ctrl+S did not save the editor's library";
        EXPECT_TRUE(other->Modified) << "Ctrl+S saved another library";
        // The other library is reset so the next way starts the same.
        other->SetModified(false);
    }
}

// A child opened while another is maximised opens maximised too, filling the frame, and when
// restored gets the stored size, not 256 x 256 drawn in the corner of a maximised frame.
TEST(DappenMainWindow, ChildOpenedBesideAMaximisedOneFillsTheFrame)
{
    Session s;
    s.main->resize(900, 640);
    TFormBrowser* first = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // The first browser is maximised before any other child opens.
    SubOf(first)->showMaximized();
    QApplication::processEvents();
    const QSize area = s.main->MdiArea->viewport()->size();
    ASSERT_EQ(SubOf(first)->size(), area);

    // A browser (File > Open), then an editor (View Detailed), each as it opens.
    auto fillsTheFrame = [&](QWidget* child) {
        SCOPED_TRACE(child->metaObject()->className());
        QApplication::processEvents();
        QMdiSubWindow* sub = SubOf(child);
        EXPECT_EQ(s.main->MdiArea->activeSubWindow(), sub);
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area));
        EXPECT_EQ(child->width(), sub->contentsRect().width());
        EXPECT_GE(child->height(), child->minimumSizeHint().height());
    };
    std::filesystem::copy_file(testsupport::fixture("wad/hintskip.wad"), s.dir.path() / "other.wad");
    // The second browser opens beside the maximised one.
    TFormBrowser* second = s.Open(s.dir.path() / "other.wad");
    fillsTheFrame(second);
    ASSERT_TRUE(second->SelectIndex(0));
    second->EditViewDetailedClick();
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    fillsTheFrame(e);
    // Restored, the editor takes the size it opens with beside normal windows.
    SubOf(e)->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(SubOf(e)->isMaximized());
    EXPECT_GE(e->width(), e->minimumSizeHint().width());
    EXPECT_GE(e->height(), e->minimumSizeHint().height());
    EXPECT_LT(SubOf(e)->width(), area.width());
}

// Paste becomes available as soon as something is put on the system clipboard by any program,
// in the active browser and editor and on the frame's tool bar, without a click first.
TEST(DappenClipboard, PasteFollowsTheSystemClipboard)
{
    Session s;
    // A clipboard hook on the real system clipboard, so changes made outside the program can reach
    // the windows.
    TQtClipboard system;
    Hooks().Clipboard = &system;
    // Cleared first, so paste starts out disabled.
    QGuiApplication::clipboard()->clear();
    QApplication::processEvents();
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    ASSERT_TRUE(b->SelectIndex(0));
    EXPECT_FALSE(b->EditPaste->isEnabled());
    EXPECT_FALSE(s.main->fb_sb_EditPaste->isEnabled());

    // Another program puts a picture there.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // setImage stands for another program putting a picture there; the event loop delivers the
    // change.
    QGuiApplication::clipboard()->setImage(picture);
    QApplication::processEvents();
    EXPECT_TRUE(b->EditPaste->isEnabled());
    EXPECT_TRUE(s.main->fb_sb_EditPaste->isEnabled());

    b->EditViewDetailedClick();
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->EditPaste->isEnabled());
    // Text alone gives nothing to paste, so the editor's and the frame's Paste turn off.
    QGuiApplication::clipboard()->setText("only text");
    QApplication::processEvents();
    EXPECT_FALSE(e->EditPaste->isEnabled()) << "text is nothing to paste";
    EXPECT_FALSE(s.main->ef_sb_EditPaste->isEnabled());
    QGuiApplication::clipboard()->setImage(picture);
    QApplication::processEvents();
    EXPECT_TRUE(e->EditPaste->isEnabled());
    EXPECT_TRUE(s.main->ef_sb_EditPaste->isEnabled());
    // The browser behind the editor follows the clipboard as well.
    EXPECT_TRUE(b->EditPaste->isEnabled()) << "the browser behind follows too";
    // The session clipboard hook is put back and the system clipboard cleared for the tests after
    // this one.
    Hooks().Clipboard = &s.clipboard;
    QGuiApplication::clipboard()->clear();
}

// With Dappen behind another program, the frame's Paste button still follows the clipboard: a
// disabled one does not take the click that brings the window back.
TEST(DappenClipboard, PasteFollowsTheClipboardWhileAnotherProgramIsInFront)
{
    Session s;
    TQtClipboard system;
    Hooks().Clipboard = &system;
    QGuiApplication::clipboard()->clear();
    s.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.main));
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    ASSERT_TRUE(b->SelectIndex(0));
    ASSERT_FALSE(s.main->fb_sb_EditPaste->isEnabled());
    // Another program comes to the front: the frame has no active child then.
    const auto toAnotherProgram = [&] {
        QApplication::setActiveWindow(nullptr);
        QEvent away(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(qApp, &away);
        ASSERT_EQ(s.main->MdiArea->activeSubWindow(), nullptr);
    };
    toAnotherProgram();

    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    QApplication::processEvents();
    // With no active child, the browser's Paste and the frame's button still follow the clipboard.
    EXPECT_TRUE(b->EditPaste->isEnabled());
    EXPECT_TRUE(s.main->fb_sb_EditPaste->isEnabled());
    QGuiApplication::clipboard()->setText("only text");
    QApplication::processEvents();
    EXPECT_FALSE(s.main->fb_sb_EditPaste->isEnabled());

    // An editor's button too.
    QApplication::setActiveWindow(s.main);
    // The frame is made active again so the editor can open as the active child.
    QEvent back(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &back);
    b->EditViewDetailedClick();
    ASSERT_NE(s.ActiveEditor(), nullptr);
    toAnotherProgram();
    QGuiApplication::clipboard()->setImage(picture);
    QApplication::processEvents();
    // The editor's frame button also follows the clipboard while the program is behind.
    EXPECT_TRUE(s.main->ef_sb_EditPaste->isEnabled());
    Hooks().Clipboard = &s.clipboard;
    QGuiApplication::clipboard()->clear();
}
