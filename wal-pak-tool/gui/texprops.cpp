/*
 * Edits a texture's name, next-frame name and two 32-bit flag words, with one checkbox per bit.
 * The caller fills the public m_ fields and calls OnInitDialog to copy them into the controls;
 * OnOK copies the controls back, refuses names over 31 bytes or names that would lead outside the
 * archive, and accepts only when both checks pass. Width and height are shown as given and never
 * edited.
 */
#include "wal-pak-tool/gui/texprops.h"

#include "wal-pak-tool/gui/dibbitmap.h"
#include "wal-pak-tool/core/pak.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace pemrose {

QString CTexturePropsDlg::flagCaption(bool contents, int bit)
{
    static const char* surfaceNames[8] = {"light", "slick", "sky", "warp", "trans33", "trans66", "flowing", "nodraw"};
    static const char* contentNames[32] = {"solid",      "window",      "aux",        "lava",        "slime",
                                           "water",      "mist",        nullptr,      nullptr,       nullptr,
                                           nullptr,      nullptr,       nullptr,      nullptr,       nullptr,
                                           nullptr,      "playerclip",  "monsterclip", "current_0",  "current_90",
                                           "current_180", "current_270", "current_up", "current_dn", "origin",
                                           "monster",    "corpse",      "detail",     "translucent", "ladder",
                                           nullptr,      nullptr};
    // Content bits 0-6 and 16-29 have names and surface names cover bits 0-7 only; any other bit
    // shows its value in hex, so surface bit 9 reads "200".
    const char* n = contents ? contentNames[bit] : (bit < 8 ? surfaceNames[bit] : nullptr);
    if (n)
        return n;
    return QString::number(1u << bit, 16);
}

CTexturePropsDlg::CTexturePropsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CTexturePropsDlg");
    setWindowTitle("Dialog");
    auto* top = new QGridLayout;
    top->addWidget(new QLabel("Name:"), 0, 0);
    name_ = new QLineEdit;
    name_->setObjectName("1010");
    name_->setMaxLength(31);  // the field keeps its terminating zero
    top->addWidget(name_, 0, 1);
    top->addWidget(new QLabel("NextFrame"), 1, 0);
    next_ = new QLineEdit;
    next_->setObjectName("1013");
    next_->setMaxLength(31);
    top->addWidget(next_, 1, 1);
    top->addWidget(new QLabel("Width"), 0, 2);
    width_ = new QLabel;
    width_->setObjectName("1011");
    top->addWidget(width_, 0, 3);
    top->addWidget(new QLabel("Height"), 1, 2);
    height_ = new QLabel;
    height_->setObjectName("1012");
    top->addWidget(height_, 1, 3);
    auto* picture = new QLabel;
    CDibBitmap bmp;
    if (bmp.LoadFromResource(CDibBitmap::PropsPicture))
        picture->setPixmap(QPixmap::fromImage(bmp.image()));
    top->addWidget(picture, 0, 4, 2, 1);

    // Each group lays out its 32 boxes in four columns of eight, bit = column x 8 + row, and gives
    // them object names firstId + bit: 1026-1057 for surface bits, 1058-1089 for content bits.
    auto makeGroup = [this](const QString& title, bool contents, QCheckBox** boxes, int firstId) {
        auto* group = new QGroupBox(title);
        auto* grid = new QGridLayout(group);
        grid->setVerticalSpacing(0);
        for (int bit = 0; bit < 32; ++bit) {
            auto* box = new QCheckBox(flagCaption(contents, bit));
            box->setObjectName(QString::number(firstId + bit));
            grid->addWidget(box, bit % 8, bit / 8);
            boxes[bit] = box;
        }
        return group;
    };
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &CTexturePropsDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(makeGroup("Surface flags", false, surface_, 1026));
    layout->addWidget(makeGroup("Content flags", true, contents_, 1058));
    layout->addWidget(buttons);
}

void CTexturePropsDlg::OnInitDialog()
{
    // Names are local 8-bit bytes; going through c_str, the text stops at the first zero byte.
    name_->setText(QString::fromLocal8Bit(m_name.c_str()));
    next_->setText(QString::fromLocal8Bit(m_nextFrame.c_str()));
    width_->setText(QString::fromStdString(m_width));
    // Width and height arrive as strings formatted by the caller; the dialog never reads them
    // back.
    height_->setText(QString::fromStdString(m_height));
    for (int i = 0; i < 32; ++i) {
        surface_[i]->setChecked((m_surfaceFlags >> i) & 1u);
        contents_[i]->setChecked((m_contents >> i) & 1u);
    }
}

void CTexturePropsDlg::OnOK()
{
    // Both words are rebuilt from nothing so unchecked boxes clear their bits; a failed check
    // below returns with them already rebuilt and the dialog still open.
    m_surfaceFlags = 0;
    m_contents = 0;
    for (int i = 0; i < 32; ++i) {
        if (surface_[i]->checkState() == Qt::Checked)
            m_surfaceFlags |= 1u << i;
        if (contents_[i]->checkState() == Qt::Checked)
            m_contents |= 1u << i;
    }
    // Converted to local 8-bit first so the limit below counts bytes, whereas setMaxLength counts
    // characters.
    std::string name = name_->text().toLocal8Bit().toStdString();
    std::string next = next_->text().toLocal8Bit().toStdString();
    // Letters beyond ASCII take more than one byte each: the 32-byte fields must still fit.
    if (name.size() > 31 || next.size() > 31) {
        QMessageBox::warning(this, windowTitle(), "A name may take at most 31 bytes.");
        return;
    }
    // The name becomes the archive entry "textures/NAME.wal": it must stay inside the archive.
    if (!name.empty() && !isSafeEntryName(name)) {
        // An empty name skips this check; after the warning, focus goes back to the name field.
        QMessageBox::warning(this, windowTitle(),
                             QString::fromLocal8Bit("The name \"" + name + "\" would lead outside the archive: a "
                                                    "name may not begin with \"/\", \"\\\" or a drive, nor "
                                                    "hold a \"..\" part."));
        name_->setFocus();
        return;
    }
    // The name fields change only once both checks have passed, and the caller reads them after
    // accept.
    m_name = name;
    m_nextFrame = next;
    accept();
}

} // namespace pemrose
