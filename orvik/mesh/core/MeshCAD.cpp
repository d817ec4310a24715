/*
 * Reads and writes a line-based text scene through the script scanner. Import scans for "points"
 * lines and requires the next line to read 3. It then takes each line starting with F and nine
 * numbers as one triangle, until an "end" line; corners are doubled, with the second and third
 * numbers swapped. Export writes a fixed camera and two lights, then one object whose corners are
 * halved with the same swap, which is the inverse of import.
 */
#include "orvik/mesh/core/MeshCAD.h"

#include <algorithm>

#include "orvik/mesh/core/MeshRead.h"
#include "orvik/foundation/core/ScriptScan.h"
#include "orvik/foundation/core/TextStrm.h"

namespace orvik {

namespace {

// GetToken(false) stays on the current line, so this consumes only what is left of it.
void skipRestOfLine()
{
    while (TokenAvailable())
        GetToken(false);
}

// The next line's first token; false at the end of the script.
bool nextLineToken()
{
    return GetToken(true) && !EndOfScript;
}

// Reads the next token on the same line, then converts Token.
double number() { return MeshStrToFloat((GetToken(false), Token)); }

} // namespace

void TCADFormat::ImportFromStream(TStream& stream)
{
    TProgressAfter after(90);
    TProgressStep step(">Reading Lines...");
    TMemoryStream text(ReadWholeStream(stream));
    // LF bytes plus one; used only to scale progress, which is clamped at 100.
    const std::int64_t lines = std::count(text.Data().begin(), text.Data().end(), std::uint8_t(10)) + 1;
    LoadScript(text);
    TMeshFiler& filer = Filer();
    filer.Clear();
    while (nextLineToken()) {
        if (Token != "points") {
            skipRestOfLine();
            continue;
        }
        skipRestOfLine();
        if (!nextLineToken())
            throw EImpExpError("Unexpected EOF");
        if (Token != "3")
            throw EImpExpError("CAD file contains an object that was not decomposed");
        skipRestOfLine();
        // A file ending right after the 3 line ends the import with no faces for that object.
        if (!nextLineToken())
            break;
        while (Token != "end") {
            step.SetPosition(int(std::min<std::int64_t>(100, std::int64_t(ScriptLine) * 100 / lines)));
            // Any other line ends the whole import, not only this object.
            if (Token != "F") {
                filer.CheckTriangles();
                return; // an unknown line in a face list ends the import
            }
            if (filer.TriangleCount() >= MeshLimit)
                MeshLimitTriangles();
            int corner[3];
            for (int k = 0; k < 3; ++k) {
                const double a = number();
                const double b = number();
                const double c = number();
                const int before = filer.VertexCount();
                // A corner written as 1 2 3 becomes the vertex (2, 6, 4).
                corner[k] = filer.AddVertexUnique(2 * a, 2 * c, 2 * b);
                // The vertex count is restored before MeshLimitVertices so the filer does not keep
                // a vertex past the limit.
                if (filer.VertexCount() > MeshLimit) {
                    filer.SetVertexCount(before);
                    MeshLimitVertices();
                }
            }
            filer.AddTriangle(corner[0], corner[1], corner[2]);
            skipRestOfLine();
            if (!nextLineToken()) {
                filer.CheckTriangles();
                return;
            }
        }
    }
    filer.CheckTriangles();
}

void TCADFormat::ExportToStream(TStream& stream)
{
    TMeshFiler& filer = Filer();
    TProgressStep step(">Writing Lines...");
    TIndentFilter out(new TTextStreamAdapter(&stream, false), true, 0);
    out.WriteLine("version 1.3");
    out.WriteLine("distance 20.3961");
    out.WriteLine("_camera _camera0");
    out.SetIndent(2);
    out.WriteLine("size 0 0 0");
    out.WriteLine("extra -1.33 0 1");
    out.WriteLine("scale 0 0 0");
    out.WriteLine("rotate 0 1 0");
    out.WriteLine("move 0 4 20");
    out.SetIndent(0);
    out.WriteLine("_light _light0");
    out.SetIndent(2);
    out.WriteLine("size 1 1 1");
    out.WriteLine("extra -20 35 34");
    out.WriteLine("scale 1 1 1");
    out.WriteLine("move -20 35 34");
    out.SetIndent(0);
    out.WriteLine("_light _light1");
    out.SetIndent(2);
    out.WriteLine("size 1 1 1");
    out.WriteLine("extra 0 0 24");
    out.WriteLine("scale 1 1 1");
    out.WriteLine("move 0 0 24");
    out.SetIndent(0);
    out.WriteLine("points frame");
    out.WriteLine("3");
    const int t = filer.TriangleCount();
    for (int i = 0; i < t; ++i) {
        const TMeshTriangle& tri = filer.Triangle(i);
        const TVector4& p0 = filer.Position(tri[0]);
        const TVector4& p1 = filer.Position(tri[1]);
        const TVector4& p2 = filer.Position(tri[2]);
        // The vertex (2, 6, 4) is written back as 1.00 2.00 3.00, rounded to two decimals.
        out.WriteFmt("F %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f",
                     {p0.x * 0.5, p0.z * 0.5, p0.y * 0.5, p1.x * 0.5, p1.z * 0.5, p1.y * 0.5, p2.x * 0.5,
                      p2.z * 0.5, p2.y * 0.5});
        step.SetPosition(int(std::int64_t(i) * 100 / t));
    }
    // The first end closes the face list, which stops import's inner loop.
    out.WriteLine("end");
    out.WriteLine("end");
}

} // namespace orvik
