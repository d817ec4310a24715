/*
 * Imports and exports Softimage 4D HRC text meshes through the shared mesh buffer. Import takes
 * the stream into memory once: THRCLines splits it into lines and words, and THRCReader walks the
 * nested model, mesh, vertices and polygons blocks, filling the buffer. CheckTriangles then
 * validates the result. Export builds the complete text in THRCText and writes it with one call.
 * Both directions map the file's (a, b, c) to the buffer's (y, z, x) and reverse each triangle's
 * corners, so each undoes the other's swaps.
 */
#include "orvik/mesh/core/MeshHRC.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orvik/mesh/core/MeshRead.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/foundation/core/StrUtils.h"
#include "orvik/foundation/core/TextStrm.h"

namespace orvik {

namespace {

// Lines and their words from the whole file in memory, split as the text stream adapter
// splits them (a line ends at CR or LF; a line break at the start of a line is skipped; words
// are runs of characters above space, 11 and 12 included), without a stream call per byte.
class THRCLines {
public:
    // text_ is declared before data_ and size_, so it has read the stream before they copy its
    // pointer and length; reordering those members would break that.
    explicit THRCLines(TStream& stream) : text_(stream), data_(text_.Data()), size_(text_.Size()) {}
    bool Eof() const { return pos_ == size_; }
    void ReadLine(std::string& line)
    {
        line.clear();
        words_.clear();
        line_ = &line;
        const auto isBreak = [](std::uint8_t c) { return c == 13 || c == 10; };
        // A line break at the start is skipped with the character after it, which joins the
        // line (a second break there ends an empty line).
        bool leading = false;
        // Trace of "ab\r\ncd\r\n": the first call stops at the CR and leaves the LF. The second
        // skips that LF, takes 'c' as the leading character and returns "cd". The third finds the
        // last LF with nothing after it and returns an empty line.
        if (pos_ < size_ && isBreak(data_[pos_])) {
            ++pos_;
            if (pos_ == size_ || isBreak(data_[pos_])) {
                // The second break is consumed as the end of this empty line, so CR LF CR LF
                // between two lines yields exactly one empty line.
                pos_ += pos_ < size_ ? 1 : 0;
                return;
            }
            leading = true;
        }
        const std::size_t start = pos_;
        // The leading character is already known not to be a break, so it is taken without the
        // test.
        if (leading)
            ++pos_;
        while (pos_ < size_ && !isBreak(data_[pos_]))
            ++pos_;
        // The line keeps its raw bytes; only the word split below applies the character rules.
        line.assign(reinterpret_cast<const char*>(data_) + start, pos_ - start);
        if (pos_ < size_)
            ++pos_; // the break that ends the line
        // Words: runs of characters above space, 11 and 12 included (not so for a character
        // that follows a leading break).
        bool inWord = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = std::uint8_t(line[i]);
            // Tab and characters 14 to 32 separate words, while 11 and 12 join them; a character
            // right after a skipped break counts only when it is 33 or above.
            const bool word = (i == 0 && leading) ? c >= 33 : !(c < 10 || (c >= 14 && c <= 32));
            if (word) {
                if (!inWord)
                    words_.emplace_back(i, i);
                words_.back().second = i + 1;
            }
            inWord = word;
        }
    }
    // Word i counted from 1; empty outside the line's words.
    std::string Words(int i) const
    {
        // Asking past the last word gives an empty string, so a short line fails each keyword
        // comparison instead of throwing.
        if (i < 1 || i > int(words_.size()))
            return {};
        const auto& w = words_[std::size_t(i - 1)];
        // line_ points at the string passed to the last ReadLine, so words are valid only while
        // that string stays unchanged.
        return line_->substr(w.first, w.second - w.first);
    }

private:
    TStreamText text_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    const std::string* line_ = nullptr;
    std::vector<std::pair<std::size_t, std::size_t>> words_;
};

class THRCReader {
public:
    THRCReader(TMeshFiler& filer, TStream& stream) : filer_(filer), stream_(stream), in_(stream) {}

    void Run()
    {
        // An empty file fails here rather than as an unrecognized header.
        if (in_.Eof())
            throw EImpExpError("Unexpected EOF");
        in_.ReadLine(line_);
        if (word(1) != "HRCH:")
            throw EImpExpError("Not recognized as a Softimage 4D file");
        while (!in_.Eof()) {
            in_.ReadLine(line_);
            // Lines outside model blocks are skipped. Every model is read into the same buffer, so
            // a later vertices or polygons block replaces the counts set by an earlier one.
            if (word(1) == "model")
                readModel();
        }
    }

private:
    std::string word(int i) const { return in_.Words(i); }

    void nextLine()
    {
        // At the end of the data ReadLine keeps returning empty lines, so without this check a
        // block missing its closing brace would loop forever.
        if (in_.Eof())
            throw EImpExpError("Unexpected EOF");
        in_.ReadLine(line_);
    }

    // "[12]" -> 12.
    static int bracketed(const std::string& w)
    {
        return MeshStrToInt(TrimTrailingChar(TrimLeadingChar(w, '['), ']'));
    }

    // A declared count: every vertex or polygon takes more than 12 bytes of the file, so a
    // larger count is damage, and the buffer is never sized from it.
    int declaredCount(const std::string& w, const char* what)
    {
        // MeshStrToInt throws on a non-number; a 1200-byte file can declare at most 100 vertices
        // or polygons.
        const int n = MeshStrToInt(w);
        if (n < 0 || n > stream_.GetSize() / 12)
            throw EImpExpError(Format("Softimage 4D file declares %d %s", {n, what}));
        return n;
    }

    void readModel()
    {
        // The line after the keyword is taken as the opening brace and is not checked.
        nextLine(); // the brace
        for (;;) {
            nextLine();
            const std::string w1 = word(1);
            if (w1 == "}")
                return;
            if (w1 == "name")
                filer_.MeshName = TrimChar(word(2), '"');
            else if (w1 == "mesh")
                readMesh();
        }
    }

    void readMesh()
    {
        nextLine(); // the brace
        for (;;) {
            nextLine();
            const std::string w1 = word(1);
            if (w1 == "}")
                return;
            if (w1 == "vertices")
                readVertices();
            else if (w1 == "polygons")
                readPolygons();
            else if (w1 == "edges") {
                // The block's lines are skipped up to its closing brace; no edge is stored.
                TProgressStep step(">Reading Edges...");
                do
                    nextLine();
                while (word(1) != "}");
            }
        }
    }

    void readVertices()
    {
        const int count = declaredCount(word(2), "vertices");
        // Capacity may hold entries from earlier use, so every position is reset to the origin
        // with w = 1. Vertices the block does not list stay there.
        filer_.SetVertexCount(count);
        for (int i = 0; i < count; ++i)
            filer_.SetPosition(i, TVector4{0, 0, 0, 1});
        TProgressStep step(">Reading Vertices...");
        for (;;) {
            nextLine();
            if (word(1) == "}")
                return;
            if (word(2) != "position")
                continue;
            // Only lines whose second word is position are read; "[3] position 1.0 2.0 3.0" sets
            // vertex 3.
            const int i = bracketed(word(1));
            if (i < 0 || i >= count)
                throw EImpExpError(Format("Vertex [%d] lies outside the %d vertices of the mesh", {i, count}));
            const double a = MeshStrToFloat(word(3));
            const double b = MeshStrToFloat(word(4));
            const double c = MeshStrToFloat(word(5));
            TVector4 p;
            // That line gives x = 3, y = 1, z = 2, which the export writes back in y, z, x order
            // as 1, 2, 3.
            MakeVector(p, c, a, b);
            p.w = 1;
            filer_.SetPosition(i, p);
            // The product is taken in 64 bits. count is above zero here, because an index is
            // accepted only when it is below count.
            step.SetPosition(int(std::int64_t(i) * 100 / count));
        }
    }

    void readPolygons()
    {
        const int count = declaredCount(word(2), "polygons");
        filer_.SetTriangleCount(count);
        // given records which polygon indices appeared, so a repeated index overwrites its
        // triangle but is counted once.
        std::vector<bool> given(std::size_t(count), false);
        int givenCount = 0;
        TProgressStep step(">Reading Triangles...");
        for (;;) {
            nextLine();
            if (word(1) == "}")
                break;
            if (word(2) != "nodes")
                continue;
            const int i = bracketed(word(1));
            // The node count is checked before the index, so a quad with an out-of-range index
            // reports its node count.
            if (word(3) != "3")
                throw EImpExpError(
                    Format("Softimage 4D import reads triangles only; polygon [%d] has %s nodes", {i, word(3)}));
            if (i < 0 || i >= count)
                throw EImpExpError(Format("Polygon [%d] lies outside the %d polygons of the mesh", {i, count}));
            // Corners the block leaves out stay -1, which CheckTriangles rejects after the import.
            int corner[3] = {-1, -1, -1};
            for (;;) {
                nextLine();
                if (word(1) == "}")
                    break;
                if (word(2) != "vertex")
                    continue;
                const int k = bracketed(word(1));
                if (k < 0 || k > 2)
                    throw EImpExpError(Format("Polygon [%d] has a corner [%d]; a triangle has corners 0 to 2", {i, k}));
                corner[k] = MeshStrToInt(word(3));
                // Each vertex line must be followed directly by its normal line. The three normal
                // values are parsed only so that a malformed number fails the import, then
                // dropped; the uvTexture line after them is passed over by the word(2) test.
                nextLine();
                if (word(1) != "normal")
                    throw EImpExpError("Vertex normal expected");
                MeshStrToFloat(word(2));
                MeshStrToFloat(word(3));
                MeshStrToFloat(word(4));
            }
            // File corners 0, 1, 2 become buffer corners 2, 1, 0; the export reverses them again.
            filer_.SetTriangle(i, corner[2], corner[1], corner[0]);
            if (!given[std::size_t(i)]) {
                given[std::size_t(i)] = true;
                ++givenCount;
            }
            step.SetPosition(int(std::int64_t(i) * 100 / count));
        }
        // Fewer distinct polygons than declared fail, since the missing entries would keep
        // whatever the buffer held before.
        if (givenCount != count)
            throw EImpExpError(
                Format("Softimage 4D file declares %d polygons but gives %d of them", {count, givenCount}));
    }

    TMeshFiler& filer_;
    TStream& stream_;
    THRCLines in_;
    std::string line_;
};

// The file's text built in memory: lines indented with spaces and ended with CR LF, numbers
// written as Format writes them ("%d", "%.3f"), without a formatting pass per line.
class THRCText {
public:
    void Reserve(std::size_t n) { text_.reserve(n); }
    void Line(int indent, const std::string& line)
    {
        // An empty line gets no indent, so blank lines carry no trailing spaces.
        Start(line.empty() ? 0 : indent);
        text_ += line;
        End();
    }
    THRCText& Start(int indent)
    {
        text_.append(std::size_t(indent), ' ');
        return *this;
    }
    THRCText& Put(const char* text)
    {
        text_ += text;
        return *this;
    }
    THRCText& Int(long long n)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, n);
        text_.append(buf, r.ptr);
        return *this;
    }
    THRCText& Fixed(double v)
    {
        // 512 characters hold any finite double in fixed notation with three decimals; the largest
        // has over 300 digits before the point.
        char buf[512];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
        text_.append(buf, r.ptr);
        return *this;
    }
    // Every line ends with CR LF, which the reader's line split accepts.
    void End() { text_ += "\r\n"; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

} // namespace

void THRCFormat::ImportFromStream(TStream& stream)
{
    TMeshFiler& filer = Filer();
    filer.Clear();
    THRCReader(filer, stream).Run();
    filer.CheckTriangles();
}

void THRCFormat::ExportToStream(TStream& stream)
{
    TMeshFiler& filer = Filer();
    const int v = filer.VertexCount();
    const int t = filer.TriangleCount();
    THRCText out;
    // A size estimate to avoid regrowing the string: about 56 bytes per vertex line and 560 per
    // triangle block.
    out.Reserve(std::size_t(v) * 56 + std::size_t(t) * 560);
    out.Line(0, "HRCH: Softimage 4D Creative Environment v3.50");
    out.Line(0, "");
    out.Line(0, "");
    out.Line(0, "model");
    out.Line(0, "{");
    // The name stands between quotes on its own line.
    std::string name = OneLineName(filer.MeshName);
    for (char& c : name)
        if (c == '"')
            c = '\'';
    out.Line(2, "name         \"" + name + "\"");
    out.Line(2, "scaling      1.000 1.000 1.000");
    out.Line(2, "rotation     0.000 0.000 0.000");
    out.Line(2, "translation  0.000 0.000 0.000");
    out.Line(0, "");
    out.Line(2, "mesh");
    out.Line(2, "{");
    out.Line(4, "flag    (PROCESS AVERAGED)");
    out.Line(4, "discontinuity  60.000");
    out.Line(0, "");
    out.Start(4).Put("vertices   ").Int(v).End();
    out.Line(4, "{");
    {
        TProgressStep step(">Writing Vertices...");
        for (int i = 0; i < v; ++i) {
            const TVector4& p = filer.Position(i);
            out.Start(6).Put("[").Int(i).Put("] position  ").Fixed(p.y).Put("  ").Fixed(p.z).Put("  ").Fixed(p.x).End();
            // The loop body runs only when v is above zero, so this never divides by zero.
            step.SetPosition(int(std::int64_t(i) * 100 / v));
        }
    }
    // The inner scope has already ended the vertex step with its 100 and Finish before this
    // position of 30 is set; 60 follows the triangles the same way.
    Progressor().SetPosition(30);
    out.Line(4, "}");
    out.Line(0, "");
    out.Start(4).Put("polygons   ").Int(t).End();
    out.Line(4, "{");
    {
        TProgressStep step(">Writing Triangles...");
        for (int i = 0; i < t; ++i) {
            const TMeshTriangle& tri = filer.Triangle(i);
            out.Start(6).Put("[").Int(i).Put("] nodes  3").End();
            out.Line(10, "{");
            for (int k = 0; k < 3; ++k) {
                // Corners go out reversed, tri[2] as corner 0, matching the reversal on import.
                // Normal checks the index, so a triangle naming a missing vertex throws EListError
                // here.
                const int vertex = tri[2 - k];
                const TVector4& n = filer.Normal(vertex);
                out.Start(12).Put("[").Int(k).Put("] vertex  ").Int(vertex).End();
                out.Start(16).Put("normal  ").Fixed(n.y).Put("  ").Fixed(n.z).Put("  ").Fixed(n.x).End();
                out.Line(16, "uvTexture  0.000  0.000");
            }
            out.Line(10, "}");
            out.Line(10, "material 0");
            step.SetPosition(int(std::int64_t(i) * 100 / t));
        }
    }
    Progressor().SetPosition(60);
    out.Line(4, "}");
    out.Line(0, "");
    // Each edge once, in order of first appearance, whichever way a triangle runs along it.
    std::vector<std::pair<int, int>> edges;
    std::unordered_set<std::uint64_t> known;
    const auto addEdge = [&](int a, int b) {
        // The key packs the smaller index above the larger, so (a, b) and (b, a) share one entry,
        // and the edge keeps the direction it was first seen in.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(std::min(a, b))) << 32) | std::uint32_t(std::max(a, b));
        if (known.insert(key).second)
            edges.emplace_back(a, b);
    };
    for (int i = 0; i < t; ++i) {
        const TMeshTriangle& tri = filer.Triangle(i);
        // Sides are taken against the stored winding, the way the corners are written. Triangles
        // (0, 1, 2) and (2, 1, 3) give (1, 0), (0, 2), (2, 1), (2, 3), (3, 1): five edges, since
        // (1, 2) repeats.
        addEdge(tri[1], tri[0]);
        addEdge(tri[0], tri[2]);
        addEdge(tri[2], tri[1]);
    }
    out.Start(4).Put("edges   ").Int((long long)edges.size()).End();
    out.Line(4, "{");
    {
        TProgressStep step(">Writing Edges...");
        for (std::size_t k = 0; k < edges.size(); ++k) {
            // Edges are numbered from 1, while vertices and polygons are numbered from 0.
            out.Start(6).Put("[").Int((long long)k + 1).Put("] vertices  ").Int(edges[k].first).Put("  ");
            out.Int(edges[k].second).End();
            step.SetPosition(int(std::int64_t(k) * 100 / std::int64_t(edges.size())));
        }
    }
    out.Line(4, "}");
    out.Line(2, "}");
    out.Line(0, "}");
    // The complete text goes out in one write, so an exception while building it leaves the stream
    // untouched.
    stream.WriteBuffer(out.Text().data(), std::int64_t(out.Text().size()));
}

} // namespace orvik
