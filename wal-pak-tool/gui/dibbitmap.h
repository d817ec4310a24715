#pragma once
// Pictures of the program (window background, about pictures, icon), each an 8-bit
// image with its own colour table, made by the program itself.
#include <QIcon>
#include <QImage>

namespace pemrose {

class CDibBitmap {
public:
    enum Resource { ProgramIcon = 128, AboutLower = 139, Background = 146, AboutUpper = 147, PropsPicture = 137 };

    // True when the id names one of the program's pictures.
    bool LoadFromResource(int id);
    const QImage& image() const { return image_; }
    bool isNull() const { return image_.isNull(); }

    static QIcon programIcon();

private:
    QImage image_;
};

} // namespace pemrose
