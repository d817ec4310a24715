/*
 * Edits one face's surface flags, contents bits and value, and shows its texture name. The caller
 * fills the dialog with SetFlags, SetContents, SetValue and SetTexture, runs it, and after
 * acceptance reads Flags, Contents and Value back; in each 32-bit word, bit i maps to check box i.
 * The box texts come from the settings section of the given game, and unnamed boxes are hidden but
 * still carry their bit. "ok" checks the typed value through FieldValue and keeps the dialog open
 * with a message when it is refused. "reset" reloads the defaults of the named texture from the
 * texture list.
 */
#include "level-editor/gui/surface.h"

#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/textures.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/qt/desktop.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace vantor {

namespace {
// Uses the local 8-bit encoding, the same one Texture() uses to convert the label text back.
QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
}

TfSurface::TfSurface(const plat::ProfileFile& settings, int gameIndex, const TTextureList* textures,
                     plat::UserPrompts* prompts, QWidget* parent)
    : QDialog(parent), textures_(textures), prompts_(prompts)
{
    setObjectName("TfSurface");
    setWindowTitle("surface properties");
    auto* outer = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    auto* gbFlags = new QGroupBox("flags", this);
    gbFlags->setObjectName("gbFlags");
    auto* gbContents = new QGroupBox("contents", this);
    gbContents->setObjectName("gbContents");
    auto* flagsGrid = new QGridLayout(gbFlags);
    auto* contentsGrid = new QGridLayout(gbContents);
    // i % 16 is the row and i / 16 the column, so bits 0 to 15 fill the first column and bit 20
    // sits in row 4 of the second.
    for (int i = 0; i < 32; ++i) {
        cbFlags[i] = new QCheckBox(gbFlags);
        cbContents[i] = new QCheckBox(gbContents);
        flagsGrid->addWidget(cbFlags[i], i % 16, i / 16);
        contentsGrid->addWidget(cbContents[i], i % 16, i / 16);
    }
    // Hidden boxes leave no gaps between the named ones.
    flagsGrid->setAlignment(Qt::AlignTop);
    contentsGrid->setAlignment(Qt::AlignTop);
    boxes->addWidget(gbFlags);
    boxes->addWidget(gbContents);
    outer->addLayout(boxes);

    auto* bottom = new QHBoxLayout;
    auto* gbValue = new QGroupBox("value", this);
    auto* valueLayout = new QHBoxLayout(gbValue);
    tbValue = new QLineEdit("0", gbValue);
    tbValue->setObjectName("tbValue");
    valueLayout->addWidget(tbValue);
    auto* gbTexture = new QGroupBox("texture", this);
    auto* textureLayout = new QHBoxLayout(gbTexture);
    lbTexture = new QLabel(gbTexture);
    lbTexture->setObjectName("lbTexture");
    textureLayout->addWidget(lbTexture);
    bottom->addWidget(gbValue);
    bottom->addWidget(gbTexture, 1);
    outer->addLayout(bottom);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    cbCancel = new QPushButton("cancel", this);
    cbCancel->setObjectName("cbCancel");
    cbReset = new QPushButton("reset", this);
    cbReset->setObjectName("cbReset");
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    buttons->addWidget(cbReset);
    outer->addLayout(buttons);
    lbFault = new QLabel(this);
    lbFault->setObjectName("lbFault");
    lbFault->setWordWrap(true);
    lbFault->setStyleSheet("color: #b00000");
    lbFault->hide();
    // outer holds the boxes, bottom and buttons rows, so inserting at count() - 1 puts the fault
    // text just above the buttons.
    outer->insertWidget(outer->count() - 1, lbFault);
    // A value too large for 32 bits is refused here; one that is no number gives 0.
    connect(cbOk, &QPushButton::clicked, this, [this] {
        // FieldValue is called only for its check and its result is dropped; Value() parses the
        // text again.
        try {
            (void)FieldValue(tbValue->text().toStdString(), TFieldKind::TextureShift, "value");
            accept();
        } catch (const EFieldError& e) {
            lbFault->setText(QString::fromStdString(e.what()));
            lbFault->show();
            // The field goes back to the text SetValue last showed, kept in the "shown" property.
            // Before any SetValue that property is unset and converts to an empty string.
            tbValue->setText(tbValue->property("shown").toString());
            tbValue->setFocus();
            tbValue->selectAll();
        }
    });
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbReset, &QPushButton::clicked, this, [this] { cbResetClick(); });

    // FormCreate names and hides the boxes, so it needs all 64 check boxes already built.
    FormCreate(settings, gameIndex);
}

void TfSurface::FormCreate(const plat::ProfileFile& settings, int gameIndex)
{
    const std::string section = "game" + std::to_string(gameIndex) + "surface";
    for (int i = 0; i < 32; ++i) {
        cbFlags[i]->setObjectName(QStringLiteral("cbFlags%1").arg(i));
        cbContents[i]->setObjectName(QStringLiteral("cbContents%1").arg(i));
        // A bit without a name keeps its box, hidden, so the bit survives the dialog.
        // Keys built by appending: "f" + to_string trips a false -Wrestrict in GCC 12.
        std::string fKey = "f", cKey = "c";
        fKey += std::to_string(i);
        cKey += std::to_string(i);
        // "xxx" as the default marks a missing key; a key whose value is literally xxx is hidden
        // as well.
        std::string f = settings.readString(section, fKey, "xxx");
        cbFlags[i]->setText(qtext(f));
        cbFlags[i]->setVisible(f != "xxx");
        std::string c = settings.readString(section, cKey, "xxx");
        cbContents[i]->setText(qtext(c));
        cbContents[i]->setVisible(c != "xxx");
    }
}

void TfSurface::SetFlags(std::uint32_t flags)
{
    // Hidden boxes are set too, so bits without a name go back out unchanged through Flags().
    for (int i = 0; i < 32; ++i)
        cbFlags[i]->setChecked((flags >> i) & 1u);
}

void TfSurface::SetContents(std::uint32_t contents)
{
    for (int i = 0; i < 32; ++i)
        cbContents[i]->setChecked((contents >> i) & 1u);
}

std::uint32_t TfSurface::Flags() const
{
    std::uint32_t v = 0;
    // All 32 boxes are read back into the word; 1u keeps the shift of 31 within unsigned range.
    for (int i = 0; i < 32; ++i)
        if (cbFlags[i]->isChecked())
            v |= 1u << i;
    return v;
}

std::uint32_t TfSurface::Contents() const
{
    std::uint32_t v = 0;
    for (int i = 0; i < 32; ++i)
        if (cbContents[i]->isChecked())
            v |= 1u << i;
    return v;
}

void TfSurface::SetValue(std::int32_t value)
{
    tbValue->setText(QString::number(value));
    // Records the shown text so that ok can restore it after a refused entry.
    tbValue->setProperty("shown", tbValue->text());
}

std::int32_t TfSurface::Value() const
{
    // The text is trimmed before parsing, so " 12 " reads as 12.
    return StrToIntDef(tbValue->text().trimmed().toStdString(), 0);
}

void TfSurface::SetTexture(const std::string& name) { lbTexture->setText(qtext(name)); }

// Reads the name back from the label, so it is whatever SetTexture last set.
std::string TfSurface::Texture() const { return lbTexture->text().toLocal8Bit().toStdString(); }

void TfSurface::cbResetClick()
{
    // With no texture list or no match, all bits and the value are cleared to 0. That branch
    // writes the text directly and leaves the "shown" property as it was, unlike the SetValue
    // path.
    const TTexture* t = textures_ ? textures_->FindTexture(Texture()) : nullptr;
    if (t) {
        SetFlags(static_cast<std::uint32_t>(t->flags));
        SetContents(static_cast<std::uint32_t>(t->contents));
        SetValue(t->value);
    } else {
        SetFlags(0);
        SetContents(0);
        tbValue->setText("0");
    }
}

bool TfSurface::ShowHelp()
{
    // The help folder beside the program is found without regard to case, and the file is then
    // looked up inside it. openHelpFile returns a message on failure and nothing on success.
    std::filesystem::path dir = plat::resolveCaseInsensitive(plat::programDir() / "help");
    const std::optional<std::string> failure = plat::openHelpFile(plat::fixedFileIn(dir, "Vantor.Hlp").string());
    // With no prompts object, the failure shows only in the return value.
    if (failure && prompts_)
        prompts_->message("surface properties", *failure, plat::PromptIcon::Warning);
    return !failure;
}

void TfSurface::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed here and never reaches QDialog.
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vantor
