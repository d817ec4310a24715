// The property pages: fields applied on leaving them, "clear", attributes, the face list and
// textures from the browser.
#include "level-editor/gui/planedlg.h"
#include "level-editor/gui/proppages.h"
#include "level-editor/common/widgets/attredit.h"

#include "level-editor/core/brush.h"
#include "level-editor/core/entity.h"
#include "level-editor/core/group.h"
#include "level-editor/core/map.h"
#include "level-editor/core/mapsource.h"
#include "testsupport/mapcompiler.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantor;

namespace {

struct Pages {
    TQMap map;
    TPropertyPages page;
    std::vector<std::string> statuses;
    std::vector<std::string> current;
    std::vector<TQMovable*> renamed;
    int redraws = 0;
    std::function<bool(QDialog&)> onDialog;

    Pages()
    {
        map.NewMap("ceil", "floor", "wall");
        map.SetModified(false);
        page.map = [this] { return &map; };
        page.redraw = [this] { ++redraws; };
        page.status = [this](const std::string& s) { statuses.push_back(s); };
        page.setCurrentTexture = [this](const std::string& t) { current.push_back(t); };
        page.nodeTextChanged = [this](TQMovable* o) { renamed.push_back(o); };
        page.execDialog = [this](QDialog& d) { return onDialog ? onDialog(d) : false; };
        page.show();
        page.activateWindow();
        QApplication::setActiveWindow(&page);
    }

    // A cube of the map's own, named, with its faces named.
    TQBrush* firstBrush()
    {
        auto* b = new TQBrush();
        b->MakeCube();
        b->SetName("block");
        for (int i = 0; i < b->PlaneCount(); ++i) {
            b->GetPlane(i)->SetName("face" + std::to_string(i));
            b->GetPlane(i)->SetTexture("wall");
        }
        map.GetEntity(0)->AddBrush(b);
        return b;
    }
    void select(TQMovable* o)
    {
        map.SetSelectedObject(o);
        page.FillProperties(true, false);
    }
    // Types into a field as a user does: focus in, replace the text, focus out.
    void type(QLineEdit* field, const QString& text, QLineEdit* next)
    {
        field->setFocus();
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClicks(field, text);
        next->setFocus();
        QApplication::processEvents();
    }
};

} // namespace

TEST(PropertyPages, GroupSizeCountsInSixtyFourths)
{
    Pages p;
    auto* g = new TQGroup();
    g->SetName("stairs");
    p.map.AddGroup(g);
    p.select(g);
    p.map.SetModified(false);
    EXPECT_FALSE(p.page.brPropPanel->isHidden());
    EXPECT_TRUE(p.page.enPropPanel->isHidden());
    EXPECT_TRUE(p.page.gbShear->isHidden()) << "no shear for a group";
    EXPECT_EQ(p.page.tbsx->text(), "1.000");
    ASSERT_TRUE(p.page.tbsx->isVisible());

    // Leaving a field unchanged applies nothing.
    p.page.tbsx->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(p.page.TextEditing());
    p.page.tbsy->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(p.map.Modified());

    p.type(p.page.tbsx, "2", p.page.tbsy);
    EXPECT_EQ(g->Scale().x, 128.0);
    EXPECT_EQ(p.page.tbsx->text(), "2.000");
    EXPECT_TRUE(p.map.Modified());
    EXPECT_EQ(p.renamed, std::vector<TQMovable*>{g});

    // Escape gives the field back the text it had on entry.
    p.page.tbtx->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(p.page.tbtx, "99");
    QTest::keyClick(p.page.tbtx, Qt::Key_Escape);
    EXPECT_EQ(p.page.tbtx->text(), "0");
    testsupport::saveScreenshot(&p.page, testsupport::screenshotDir() + "/vantor_properties_group.png");
}

TEST(PropertyPages, BrushFieldsClearAndFaceList)
{
    Pages p;
    TQBrush* b = p.firstBrush();
    p.select(b);
    EXPECT_FALSE(p.page.gbShear->isHidden());
    EXPECT_EQ(p.page.tbhx->text(), "0.000");
    ASSERT_EQ(p.page.lbPlanes->count(), b->PlaneCount() + 1);
    EXPECT_EQ(p.page.lbPlanes->item(0)->text(), "<brush>");
    EXPECT_EQ(p.page.lbPlanes->item(1)->text().toStdString(), b->GetPlane(0)->AsText());
    EXPECT_EQ(p.page.lbPlanes->currentRow(), 0);

    p.type(p.page.tbrz, "abc", p.page.tbhx); // no number gives 0
    EXPECT_EQ(b->Rotation().z, 0.0);
    p.type(p.page.tbhx, "0.5", p.page.tbBName);
    EXPECT_EQ(b->Shear().x, 0.5);
    p.page.cbtclClick(4);
    EXPECT_EQ(b->Shear().x, 0.0);
    EXPECT_EQ(p.page.tbhx->text(), "0.000");

    // A face line selects the face and makes its texture current; "<brush>" clears it.
    p.page.lbPlanes->setCurrentRow(2);
    p.page.lbPlanesClick();
    EXPECT_EQ(p.map.SelectedPlane(), b->GetPlane(1));
    EXPECT_EQ(p.current, std::vector<std::string>{b->GetPlane(1)->Texture()});
    p.page.TexViewDblClick("rock");
    EXPECT_EQ(b->GetPlane(1)->Texture(), "rock");
    EXPECT_NE(b->GetPlane(0)->Texture(), "rock");
    EXPECT_EQ(p.statuses.back(), "texture rock applied to brush \"" + b->Name() + "\", Plane " + b->GetPlane(1)->Name());
    EXPECT_EQ(p.page.lbPlanes->currentRow(), 2);
    p.page.lbPlanes->setCurrentRow(0);
    p.page.lbPlanesClick();
    EXPECT_EQ(p.map.SelectedPlane(), nullptr);
}

TEST(PropertyPages, PlaneDialogOnWholeBrushKeepsNames)
{
    Pages p;
    TQBrush* b = p.firstBrush();
    p.select(b);
    const std::string name1 = b->GetPlane(1)->Name();
    p.onDialog = [](QDialog& d) {
        auto& plane = dynamic_cast<TfPlane&>(d);
        plane.tbPxOff->setText("8");
        plane.tbPName->setText("renamed");
        plane.tbPxScl->setText("0");
        return true;
    };
    p.page.lbPlanesDblClick(); // "<brush>" is selected
    for (int i = 0; i < b->PlaneCount(); ++i) {
        EXPECT_EQ(b->GetPlane(i)->xOffset, 8);
        EXPECT_EQ(b->GetPlane(i)->XScale(), 1.0);
    }
    EXPECT_EQ(b->GetPlane(1)->Name(), name1);
    p.page.lbPlanes->setCurrentRow(2);
    p.page.lbPlanesDblClick();
    EXPECT_EQ(b->GetPlane(1)->Name(), "renamed");

    // Nothing selected: the face commands do nothing.
    p.select(nullptr);
    EXPECT_EQ(p.page.lbPlanes->count(), 0);
    bool shown = false;
    p.onDialog = [&](QDialog&) { return shown = true; };
    p.page.lbPlanesDblClick();
    p.page.mEditSurfClick();
    EXPECT_FALSE(shown);
    p.page.TexViewDblClick("rock");
    EXPECT_EQ(p.statuses.back(), "cannot add texture to this object");
}

TEST(PropertyPages, EntityAttributes)
{
    Pages p;
    auto* e = new TQEntity();
    e->AddAttribute(TQAttribute("classname", "info_null"));
    e->AddAttribute(TQAttribute("target", "t1"));
    p.map.AddEntity(e);
    p.select(e);
    EXPECT_FALSE(p.page.enPropPanel->isHidden());
    EXPECT_TRUE(p.page.brPropPanel->isHidden());
    ASSERT_EQ(p.page.lbAttributes->count(), 2);
    EXPECT_EQ(p.page.lbAttributes->item(0)->text(), "classname       \tinfo_null");

    // "del" of classname is refused.
    p.page.lbAttributes->setCurrentRow(0);
    p.page.cbEDelClick();
    EXPECT_EQ(p.statuses.back(), "Cannot Delete <classname> attribute");
    EXPECT_EQ(e->AttributeCount(), 2);

    // The "target" line edited into classname "light" renames the entity.
    p.onDialog = [](QDialog& d) {
        auto& a = dynamic_cast<TfAttrEdit&>(d);
        a.tbAttr->setText(" ClassName ");
        a.tbValue->setText("light ");
        return true;
    };
    p.page.lbAttributes->setCurrentRow(1);
    p.page.lbDblClick();
    EXPECT_EQ(e->FindAttribute("classname")->value, "light");
    EXPECT_EQ(e->Name(), "light");
    EXPECT_EQ(p.page.lbAttributes->currentRow(), 1);

    // A blank key is refused.
    p.onDialog = [](QDialog& d) {
        dynamic_cast<TfAttrEdit&>(d).tbAttr->setText("  ");
        return true;
    };
    p.page.lbDblClick();
    EXPECT_EQ(p.statuses.back(), "entity attribute cannot have blank entries");

    // "new" left as offered adds the offered key.
    p.onDialog = [](QDialog&) { return true; };
    const int before = e->AttributeCount();
    p.page.cbENewClick();
    ASSERT_EQ(e->AttributeCount(), before + 1);
    EXPECT_EQ(e->GetAttribute(before)->key, "<new attribute>");
    EXPECT_EQ(p.page.lbAttributes->currentRow(), before);

    // Deleting the last line selects the new last one.
    p.page.lbAttributes->setCurrentRow(before);
    p.page.cbEDelClick();
    EXPECT_EQ(e->AttributeCount(), before);
    EXPECT_EQ(p.page.lbAttributes->currentRow(), before - 1);
    testsupport::saveScreenshot(&p.page, testsupport::screenshotDir() + "/vantor_properties_entity.png");
}

// A typed value within its field's range whose result leaves the world (a brush 4097 wide in a
// group 128 times its size reaches x = 262208) is refused and named as an out-of-range value is:
// the object stays as it was and the field shows its value again.
TEST(PropertyPages, ATypedValueThatCarriesABrushOutOfTheWorldIsRefused)
{
    Pages p;
    auto* g = new TQGroup();
    g->SetName("huge");
    g->SetScale({128 * 64, 64, 64});
    auto* b = new TQBrush();
    b->MakeCube();
    b->SetName("slab");
    b->SetAllTextures("wall");
    b->SetScale({16, 16, 16});
    g->AddBrush(b);
    p.map.AddGroup(g);
    ASSERT_TRUE(LeavesWorld(*g).empty());
    p.select(b);
    p.map.SetModified(false);
    p.type(p.page.tbsx, "4097", p.page.tbsy);
    EXPECT_EQ(b->Scale().x, 16);
    EXPECT_EQ(p.page.tbsx->text(), "16");
    EXPECT_FALSE(p.map.Modified());
    ASSERT_FALSE(p.statuses.empty());
    EXPECT_NE(p.statuses.back().find("the brush \"slab\" reaches x = "), std::string::npos) << p.statuses.back();
    EXPECT_NE(p.statuses.back().find("outside the world"), std::string::npos) << p.statuses.back();

    // 64 wide reaches 4096, the world's edge: taken; 65 not.
    p.type(p.page.tbsx, "64", p.page.tbsy);
    EXPECT_EQ(b->Scale().x, 64);
    p.type(p.page.tbsx, "65", p.page.tbsy);
    EXPECT_EQ(b->Scale().x, 64);
    // The group's own size: the brush inside it is carried along and checked too.
    p.select(g);
    p.type(p.page.tbsx, "100", p.page.tbsy);
    EXPECT_EQ(g->Scale().x, 100 * 64);
    b->SetScale({200, 16, 16});
    p.select(g);
    p.type(p.page.tbsx, "50", p.page.tbsy);
    EXPECT_EQ(g->Scale().x, 50 * 64) << "200 x 50 / 2 = 5000 from a group already outside: taken";
    b->SetScale({64, 16, 16});
    p.select(g);
    p.type(p.page.tbsx, "128", p.page.tbsy);
    EXPECT_EQ(g->Scale().x, 128 * 64);
    p.map.SetModified(false);

    // The compiler is given a level inside the world: its extents stay within the world's
    // 8192 units and a little room it adds (a slab refused at 4097 would have made 524616).
    b->SetScale({64, 16, 16});
    p.select(b);
    p.type(p.page.tbsx, "4097", p.page.tbsy);
    EXPECT_EQ(b->Scale().x, 64);
    testsupport::TempDir dir;
    const std::string exported = (dir / "edge.map").string();
    ASSERT_TRUE(p.map.ExportMap(exported, false, TMapSourceGame{"Quake", false, nullptr}));
    SUITE_NEED_QBSP();
    const auto run = testsupport::runQbsp(exported);
    EXPECT_TRUE(run.started && !run.timedOut && run.errors.empty()) << run.output;
    const std::size_t at = run.output.find("world extents calculated to ");
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_LE(std::stol(run.output.substr(at + 28)), 8192 + 256) << run.output;
    p.map.SetModified(false);
}
