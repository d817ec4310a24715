/*
 * Reads and writes DXF text, a sequence of line pairs that each hold a group code and its value.
 * TDXFReader scans the stream's text in memory and acts on POLYLINE polyface meshes, 3DFACE
 * entities and EOF. Each entity reader consumes groups up to the next group with code 0 and pushes
 * that group back, so Run sees it next. Import and export both swap x and y. Export builds the
 * whole text in one string with CRLF line ends, as one polyface POLYLINE or as one 3DFACE per
 * triangle, depending on FaceFormat.
 */
#include "orvik/mesh/core/MeshDXF.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "orvik/mesh/core/MeshRead.h"
#include "platform/core/strings.h"

namespace orvik {

namespace {

struct TDXFGroup {
    int Code = 0;
    // Valid only while the reader and its text live.
    std::string_view Value; // trimmed, within the text in memory
};

// Characters up to space trimmed from both ends, as the text formats trim them.
std::string_view trimmed(std::string_view s)
{
    // Every byte up to space is trimmed, control characters included.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

bool parseInt(std::string_view text, long long& out)
{
    std::string_view s = trimmed(text);
    // One leading plus is skipped before from_chars, so "+12" gives 12; "+" or "12a" fail because
    // the whole text must be consumed.
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parseFloat(std::string_view text, double& out)
{
    std::string_view s = trimmed(text);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    // Infinities and NaN are rejected, as are partial parses.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

class TDXFReader {
public:
    // data_ and end_ come from text_, which is declared before them and so is built first.
    TDXFReader(TMeshFiler& filer, TStream& stream, TProgressStep& step)
        : filer_(filer), text_(stream), data_(text_.Data()), end_(text_.Size()), size_(stream.GetSize()),
          step_(step)
    {
    }

    void Run()
    {
        for (;;) {
            TDXFGroup g = nextGroup();
            // Groups with any other value are skipped whatever their code; text without an EOF
            // group ends in a group code error.
            if (plat::sameText(g.Value, "POLYLINE"))
                readPolyline();
            else if (plat::sameText(g.Value, "3DFACE"))
                read3DFace();
            else if (plat::sameText(g.Value, "EOF"))
                break;
            // A zero stream size skips progress, avoiding a division by zero.
            if (size_ > 0)
                step_.SetPosition(int((text_.Start() + std::int64_t(pos_)) * 100 / size_));
        }
    }

private:
    // One line; CR, LF, CR LF and LF CR each end one line, so an empty line reads as empty.
    // False at the end of the text with nothing read.
    bool readLine(std::string_view& line)
    {
        if (pos_ == end_)
            return false;
        ++lineCount_;
        const std::size_t start = pos_;
        while (pos_ < end_ && data_[pos_] != '\r' && data_[pos_] != '\n')
            ++pos_;
        line = std::string_view(reinterpret_cast<const char*>(data_) + start, pos_ - start);
        if (pos_ < end_) {
            const std::uint8_t c = data_[pos_++];
            // A CR LF or LF CR pair counts as one line end, while two CRs end two lines and leave
            // an empty one between them.
            if (pos_ < end_ && ((c == '\r' && data_[pos_] == '\n') || (c == '\n' && data_[pos_] == '\r')))
                ++pos_;
        }
        return true;
    }

    [[noreturn]] void groupCodeError()
    {
        throw EImpExpError(Format("Error in DXF file, group code expected at line %d", {lineCount_}));
    }

    [[noreturn]] void tokenError()
    {
        throw EImpExpError(Format("Error in DXF file, invalid group token at line %d", {lineCount_}));
    }

    TDXFGroup readGroup()
    {
        std::string_view line;
        do {
            if (!readLine(line)) {
                // The count is raised so the error names the line after the last one.
                ++lineCount_; // the line that is missing
                groupCodeError();
            }
        } while (trimmed(line).empty());
        long long code;
        // Codes must fit the signed 16-bit range, -32768 to 32767.
        if (!parseInt(line, code) || code < -32768 || code > 32767)
            groupCodeError();
        TDXFGroup g;
        g.Code = int(code);
        std::string_view value;
        bool have = readLine(value);
        // Codes 0-9 and 999-1009 may carry empty values; the others skip empty lines.
        const bool mayBeEmpty = (code >= 0 && code <= 9) || (code >= 999 && code <= 1009);
        if (!mayBeEmpty)
            while (have && trimmed(value).empty())
                have = readLine(value);
        // A value missing at the end of the text reads as empty rather than failing.
        g.Value = have ? trimmed(value) : std::string_view();
        return g;
    }

    // The group a reader stopped at (the next entity) comes back first.
    TDXFGroup nextGroup()
    {
        // There is one slot only: at most one group is pushed back before it is read.
        if (havePending_) {
            havePending_ = false;
            return pending_;
        }
        return readGroup();
    }

    void pushBack(const TDXFGroup& g)
    {
        pending_ = g;
        havePending_ = true;
    }

    long long intValue(const TDXFGroup& g)
    {
        long long v;
        // Values beyond 32 bits are rejected so callers may narrow them.
        if (!parseInt(g.Value, v) || v < INT32_MIN || v > INT32_MAX)
            tokenError();
        return v;
    }

    double floatValue(const TDXFGroup& g)
    {
        double v;
        if (!parseFloat(g.Value, v))
            tokenError();
        return v;
    }

    void addTriangle(int a, int b, int c)
    {
        if (filer_.TriangleCount() >= MeshLimit)
            MeshLimitTriangles();
        filer_.AddTriangle(a, b, c);
    }

    int addVertex(double x, double y, double z, bool unique)
    {
        // The count is checked after AddVertexUnique and rolled back when it passed the limit; the
        // plain path checks before adding.
        if (unique) {
            const int before = filer_.VertexCount();
            const int i = filer_.AddVertexUnique(x, y, z);
            if (filer_.VertexCount() > MeshLimit) {
                filer_.SetVertexCount(before);
                MeshLimitVertices();
            }
            return i;
        }
        if (filer_.VertexCount() >= MeshLimit)
            MeshLimitVertices();
        return filer_.AddVertex(x, y, z);
    }

    void readPolyline()
    {
        TDXFGroup g = readGroup();
        while (g.Code != 0) {
            // Only a flags value of exactly 64 continues; otherwise Run skips the rest of the
            // polyline's groups one by one.
            if (g.Code == 70 && intValue(g) != 64)
                return; // not a polyface mesh
            g = readGroup();
        }
        const int base = filer_.VertexCount();
        const int firstTriangle = filer_.TriangleCount();
        // Each VERTEX record lasts until the next code 0 group; the first other entity, such as
        // SEQEND, ends the loop.
        while (plat::sameText(g.Value, "VERTEX")) {
            long long flags = 0, corner[4] = {0, 0, 0, 0};
            double x = 0, y = 0, z = 0;
            bool haveFourth = false;
            for (g = readGroup(); g.Code != 0; g = readGroup()) {
                switch (g.Code) {
                case 70: flags = intValue(g); break;
                case 10: x = floatValue(g); break;
                case 20: y = floatValue(g); break;
                case 30: z = floatValue(g); break;
                case 71:
                case 72:
                // The index sign is dropped, so -3 names vertex 3.
                case 73: corner[g.Code - 71] = std::llabs(intValue(g)); break;
                case 74:
                    corner[3] = std::llabs(intValue(g));
                    haveFourth = true;
                    break;
                default: break;
                }
            }
            // Flags of exactly 192 add a vertex with x and y swapped, and exactly 128 add a face;
            // other values add nothing.
            if (flags == 192) {
                addVertex(y, x, z, false);
            } else if (flags == 128) {
                // A face record naming fewer than three vertices draws an edge, not a face.
                if (corner[0] == 0 || corner[1] == 0 || corner[2] == 0)
                    continue;
                // Indices are 1-based within this polyline, so index 1 maps to base.
                addTriangle(int(base + corner[0] - 1), int(base + corner[1] - 1), int(base + corner[2] - 1));
                // A quad face: its second half, as for a four-cornered 3DFACE.
                if (haveFourth && corner[3] != 0 && corner[3] != corner[2])
                    addTriangle(int(base + corner[2] - 1), int(base + corner[3] - 1), int(base + corner[0] - 1));
            }
        }
        const int vertices = filer_.VertexCount() - base;
        // Checked once all records are read: with 4 vertices, a face naming 5 fails and the
        // message reports 5.
        for (int i = firstTriangle; i < filer_.TriangleCount(); ++i)
            for (int k = 0; k < 3; ++k)
                if (filer_.Triangle(i)[k] - base >= vertices)
                    throw EImpExpError(Format("Error in DXF file, a face refers to vertex %d of a mesh of %d "
                                              "vertices at line %d",
                                              {filer_.Triangle(i)[k] - base + 1, vertices, lineCount_}));
        pushBack(g);
    }

    void read3DFace()
    {
        if (filer_.TriangleCount() >= MeshLimit)
            MeshLimitTriangles();
        double c[4][3] = {};
        bool seen[4] = {false, false, false, false};
        // The corners may come in any order; the face ends at the next entity.
        TDXFGroup g = readGroup();
        for (; g.Code != 0; g = readGroup()) {
            // Code 21 gives axis 1 (y) and corner 1; codes 14 to 19 give a corner above 3 and are
            // ignored.
            const int axis = g.Code / 10 - 1;
            const int corner = g.Code % 10;
            if (g.Code >= 10 && g.Code <= 33 && axis <= 2 && corner <= 3) {
                c[corner][axis] = floatValue(g);
                seen[corner] = true;
            }
        }
        pushBack(g);
        // Without a fourth corner the third is copied, so the test below adds one triangle.
        if (!seen[3])
            for (int a = 0; a < 3; ++a)
                c[3][a] = c[2][a];
        // Corners are added through the unique path with x and y swapped, as for polyline
        // vertices.
        const int v1 = addVertex(c[0][1], c[0][0], c[0][2], true);
        const int v2 = addVertex(c[1][1], c[1][0], c[1][2], true);
        const int v3 = addVertex(c[2][1], c[2][0], c[2][2], true);
        addTriangle(v1, v2, v3);
        // A fourth corner more than 0.001 from the third on any axis adds the second half of a
        // quad.
        if (std::fabs(c[3][0] - c[2][0]) > 0.001 || std::fabs(c[3][1] - c[2][1]) > 0.001 ||
            std::fabs(c[3][2] - c[2][2]) > 0.001) {
            const int v4 = addVertex(c[3][1], c[3][0], c[3][2], true);
            addTriangle(v3, v4, v1);
        }
    }

    TMeshFiler& filer_;
    TStreamText text_;
    const std::uint8_t* data_;
    std::size_t end_;
    std::size_t pos_ = 0;
    std::int64_t size_;
    TProgressStep& step_;
    int lineCount_ = 0;
    TDXFGroup pending_;
    bool havePending_ = false;
};

// Each group is two lines, the code and then the value, each ended by CR LF.
void group(std::string& out, int code, const std::string& value)
{
    out += std::to_string(code);
    out += "\r\n";
    out += value;
    out += "\r\n";
}

// Six decimals, so precision finer than 0.000001 is lost.
std::string coord(float v) { return Format("%.6f", {double(v)}); }

} // namespace

void TDXFFormat::ImportFromStream(TStream& stream)
{
    TProgressAfter after(90);
    TProgressStep step(">Reading Lines...");
    TMeshFiler& filer = Filer();
    filer.Clear();
    TDXFReader(filer, stream, step).Run();
    filer.CheckTriangles();
}

void TDXFFormat::ExportToStream(TStream& stream)
{
    TMeshFiler& filer = Filer();
    TProgressStep step(">Writing Lines...");
    // A layer needs a name; "0" is the layer every drawing has.
    const std::string layer = filer.MeshName.empty() ? std::string("0") : OneLineName(filer.MeshName);
    const int v = filer.VertexCount();
    const int t = filer.TriangleCount();
    std::string out;
    group(out, 0, "SECTION");
    group(out, 2, "HEADER");
    group(out, 0, "ENDSEC");
    group(out, 0, "SECTION");
    group(out, 2, "ENTITIES");
    // The polyline form writes all vertices and then all faces; the 3DFACE form repeats the
    // corners for each triangle.
    if (!FaceFormat) {
        group(out, 0, "POLYLINE");
        group(out, 8, layer);
        group(out, 66, "1");
        group(out, 10, "0.0");
        group(out, 20, "0.0");
        group(out, 30, "0.0");
        // 64 marks a polyface mesh, the only kind import accepts; 71 and 72 give the vertex and
        // face counts.
        group(out, 70, "64");
        group(out, 71, std::to_string(v));
        group(out, 72, std::to_string(t));
        {
            TProgressStep vs(">Writing Vertices...");
            for (int i = 0; i < v; ++i) {
                const TVector4& p = filer.Position(i);
                group(out, 0, "VERTEX");
                group(out, 8, layer);
                // y is written as x and x as y, which undoes import's swap.
                group(out, 10, coord(p.y));
                group(out, 20, coord(p.x));
                group(out, 30, coord(p.z));
                group(out, 70, "192");
                // Vertices fill 0 to 50 percent and faces 50 to 100; v and t are nonzero inside
                // their loops.
                vs.SetPosition(int(std::int64_t(i) * 50 / v));
            }
        }
        {
            TProgressStep fs(">Writing Faces...");
            for (int i = 0; i < t; ++i) {
                const TMeshTriangle& tri = filer.Triangle(i);
                group(out, 0, "VERTEX");
                group(out, 8, layer);
                group(out, 10, "0.0");
                group(out, 20, "0.0");
                group(out, 30, "0.0");
                group(out, 70, "128");
                // Indices are written 1-based, as import expects.
                group(out, 71, std::to_string(tri[0] + 1));
                group(out, 72, std::to_string(tri[1] + 1));
                group(out, 73, std::to_string(tri[2] + 1));
                fs.SetPosition(50 + int(std::int64_t(i) * 50 / t));
            }
        }
        group(out, 0, "SEQEND");
        group(out, 8, layer);
    } else {
        for (int i = 0; i < t; ++i) {
            const TMeshTriangle& tri = filer.Triangle(i);
            group(out, 0, "3DFACE");
            group(out, 8, layer);
            for (int k = 0; k < 4; ++k) {
                // The fourth corner repeats the third, so import's 0.001 test adds one triangle.
                const TVector4& p = filer.Position(tri[k < 3 ? k : 2]);
                group(out, 10 + k, coord(p.y));
                group(out, 20 + k, coord(p.x));
                group(out, 30 + k, coord(p.z));
            }
            step.SetPosition(int(std::int64_t(i) * 100 / t));
        }
    }
    group(out, 0, "ENDSEC");
    group(out, 0, "EOF");
    // The text goes to the stream in one write once it is complete.
    stream.WriteBuffer(out.data(), std::int64_t(out.size()));
}

} // namespace orvik
