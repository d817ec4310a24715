// Fill rate of librastel next to Mesa's llvmpipe (through OSMesa, one thread)
// on one scene: the scene of ../shared/peer-bench/osmesa_fill.c, rebuilt here
// from the same generator. N screen-aligned quads of size x size pixels (about
// four screens of pixels a frame), depth-tested, flat or perspective-textured.
// librastel is driven through its exported calls, as the level editors drive it.
//
// A frame is: clear colour and depth, draw all N quads (and glFinish for Mesa).
// Pixels per second count N x size^2 per frame, drawn or hidden, per second of the
// process's CPU time (all its threads: Mesa rasterises in a thread of its own), so
// that other work on a shared machine does not count against either.
//
// Options besides Google Benchmark's: --dump FILE writes the scene as osmesa_fill's
// --dump does (compare with `osmesa_fill --size 64 --dump FILE`); --dump-size S.
#include <rastel/rastel.h>

#include <benchmark/benchmark.h>

#if defined(RASTEL_BENCH_OSMESA)
#include <GL/osmesa.h>
#include <GL/gl.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int SceneWidth = 1024;
constexpr int SceneHeight = 768;
constexpr int Tex = 64;          // the scene's texture is Tex x Tex
constexpr double Persp = 2.0;    // w of the far edge of a textured quad
constexpr uint32_t Seed = 1;

struct Poly {
    int x, y;          // bottom-left pixel corner, rows counted from the bottom
    float depth, tilt; // window depth at the left edge; added at the right edge
    int farEdge;       // 0 right, 1 top, 2 left, 3 bottom
    int colour;        // palette index 1..255
};

struct Scene {
    int size = 0;
    int n = 0;
    uint32_t pal[256]{};
    uint8_t texture[Tex * Tex]{};
    std::vector<Poly> polys;
};

// The peer's generator: xorshift32, called for the palette, the texels, then
// six times per polygon.
Scene makeScene(int size)
{
    Scene s;
    s.size = size;
    s.n = static_cast<int>(4.0 * SceneWidth * SceneHeight / (static_cast<double>(size) * size) + 0.5);
    uint32_t rng = Seed;
    auto rnd = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    };
    auto rndf = [&rnd] { return static_cast<float>(rnd() >> 8) * (1.0f / 16777216.0f); };
    uint32_t base = 0;
    for (int i = 0; i < 256; ++i) {
        if (i % 16 == 0)
            base = rnd();
        const uint32_t k = i % 16 + 1, r = (base & 255) * k / 16, g = (base >> 8 & 255) * k / 16;
        s.pal[i] = r | g << 8 | ((base >> 16 & 255) * k / 16) << 16 | 0xff000000u;
    }
    for (int i = 0; i < Tex * Tex; ++i) {
        const int dark = ((i % Tex) ^ (i / Tex)) & 8;
        s.texture[i] = static_cast<uint8_t>((dark ? 32 : 168) + (rnd() & 7));
    }
    s.polys.resize(static_cast<size_t>(s.n));
    for (Poly& p : s.polys) {
        p.x = static_cast<int>(rnd() % static_cast<unsigned>(SceneWidth - size + 1));
        p.y = static_cast<int>(rnd() % static_cast<unsigned>(SceneHeight - size + 1));
        p.depth = 0.1f + 0.8f * rndf();
        p.tilt = 0.1f * rndf() - 0.05f;
        p.farEdge = static_cast<int>(rnd() % 4);
        p.colour = static_cast<int>(1 + rnd() % 255);
    }
    return s;
}

const Scene& sceneOf(int size)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[size];
    if (!s)
        s = std::make_unique<Scene>(makeScene(size));
    return *s;
}

bool dumpScene(const char* path, int size)
{
    const Scene& s = sceneOf(size);
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        return false;
    }
    std::fprintf(f, "# osmesa_fill scene: W H size n persp seed; %d texture indices "
                    "(row 0 first); n lines: x y depth tilt far_edge colour\n", Tex * Tex);
    std::fprintf(f, "%d %d %d %d %g %u\n", SceneWidth, SceneHeight, size, s.n, Persp, Seed);
    for (int i = 0; i < Tex * Tex; i++)
        std::fprintf(f, "%d%c", s.texture[i], i % Tex == Tex - 1 ? '\n' : ' ');
    for (const Poly& p : s.polys)
        std::fprintf(f, "%d %d %.9g %.9g %d %d\n", p.x, p.y, static_cast<double>(p.depth),
                     static_cast<double>(p.tilt), p.farEdge, p.colour);
    return std::fclose(f) == 0;
}

// Corner cx, cy of a quad (GL order: counter-clockwise from the bottom left).
constexpr int CornerX[4] = {0, 1, 1, 0}, CornerY[4] = {0, 0, 1, 1};

bool onFarEdge(int farEdge, int c)
{
    return (farEdge == 0 && CornerX[c]) || (farEdge == 1 && CornerY[c]) || (farEdge == 2 && !CornerX[c]) ||
           (farEdge == 3 && !CornerY[c]);
}

// ---------------------------------------------------------------- librastel

enum class RastelFill { Flat, PowerOfTwo, AnyWidth, PerPixel };

const char* fillName(RastelFill f)
{
    switch (f) {
    case RastelFill::Flat: return "flat";
    case RastelFill::PowerOfTwo: return "textured, power-of-two runs";
    case RastelFill::AnyWidth: return "textured, 96-wide texture runs";
    case RastelFill::PerPixel: return "textured, per-pixel perspective";
    }
    return "";
}

// The frame is one row taller than the scene: librastel never fills the last
// screen row with polygons, so the scene's rows are rows 0 .. H-1 above it and
// every quad covers its size^2 pixels as it does in GL.
struct RastelScene {
    int size;
    RastelFill fill;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(SceneWidth) * (SceneHeight + 1));
    std::vector<Vertex> vertices;
    std::vector<uint8_t> texels;
    std::vector<DrawShadedPolygonData> shaded;
    std::vector<DrawTexturedPolygonData> textured;

    RastelScene(int size_, RastelFill fill_) : size(size_), fill(fill_)
    {
        const Scene& s = sceneOf(size);
        const bool flat = fill == RastelFill::Flat;
        const int tw = fill == RastelFill::AnyWidth ? 96 : Tex;
        texels.resize(static_cast<size_t>(tw) * Tex);
        for (int y = 0; y < Tex; ++y)
            for (int x = 0; x < tw; ++x)
                texels[static_cast<size_t>(y * tw + x)] = s.texture[y * Tex + x % Tex];
        // Screen corners clockwise from the top left: (0,1) (1,1) (1,0) (0,0).
        static const int order[4] = {3, 2, 1, 0};
        const size_t per = flat ? 4 : 8;
        vertices.resize(per * static_cast<size_t>(s.n));
        for (int i = 0; i < s.n; ++i) {
            const Poly& p = s.polys[static_cast<size_t>(i)];
            Vertex* world = &vertices[per * static_cast<size_t>(i)];
            Vertex* screen = flat ? world : world + 4;
            for (int k = 0; k < 4; ++k) {
                const int c = order[k];
                const bool alongX = p.farEdge % 2 == 0;
                const double w = !flat && onFarEdge(p.farEdge, c) ? Persp : 1.0;
                Vertex& v = screen[k];
                v = Vertex{};
                v.x = p.x + CornerX[c] * size;
                v.y = SceneHeight - (p.y + CornerY[c] * size);
                // Depth along the view axis: 1/z falls off across a receding quad as 1/w does in GL.
                v.p1 = (static_cast<double>(p.depth) + static_cast<double>(p.tilt) * CornerX[c]) * w;
                if (!flat) {
                    // A floor (normal +z) maps world (x, y) to texels (x, -y).
                    const float u = static_cast<float>(CornerX[c] * size) * static_cast<float>(alongX ? 1.0 : w);
                    const float t = static_cast<float>(CornerY[c] * size) * static_cast<float>(alongX ? w : 1.0);
                    world[k] = Vertex{};
                    world[k].p0 = u;
                    world[k].p1 = -static_cast<double>(t);
                }
            }
            if (flat) {
                DrawShadedPolygonData d{};
                d.size = sizeof(d);
                d.vertices = world;
                d.count = 4;
                // A normal opposite the light gives shade 15: the quad gets exactly its colour.
                d.baseColour = (p.colour - 15) & 0xFF;
                d.normalX = -1.5;
                d.normalY = 2.6;
                d.normalZ = 7.1;
                shaded.push_back(d);
            } else {
                DrawTexturedPolygonData d{};
                d.size = sizeof(d);
                d.vertices = world;
                d.count = 4;
                d.normalZ = 1;
                if (fill == RastelFill::PerPixel) {
                    d.viewNormalAcross = 1; // seen from the side: a division at every pixel
                } else {
                    d.viewNormalDepth = -1; // face-on: the longest runs
                }
                d.texels = texels.data();
                d.textureWidth = tw;
                d.textureHeight = Tex;
                d.scaleX = 1;
                d.scaleY = 1;
                textured.push_back(d);
            }
        }
    }

    void begin()
    {
        InitSystemData init{sizeof(InitSystemData), pixels.data(), SceneWidth, SceneHeight + 1, 0};
        InitSystem(&init);
        // The depth buffer cleared at every frame; the callers' span quality.
        SystemSpeedData speed{sizeof(SystemSpeedData), 1, 0.0, 0.5};
        SystemSpeed(&speed);
    }

    void frame()
    {
        std::memset(pixels.data(), 0, pixels.size());
        InitNextFrame();
        for (auto& d : shaded)
            DrawShadedPolygon(&d);
        for (auto& d : textured)
            DrawTexturedPolygon(&d);
    }

    // Covered pixels of the scene's rows, bottom row first (palette index 0 is never drawn).
    std::vector<uint8_t> coverage() const
    {
        std::vector<uint8_t> m(static_cast<size_t>(SceneWidth) * SceneHeight);
        for (size_t i = 0; i < m.size(); ++i)
            m[i] = pixels[i + SceneWidth] != 0;
        return m;
    }
};

void BM_Rastel(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const auto fill = static_cast<RastelFill>(state.range(1));
    RastelScene scene(size, fill);
    scene.begin();
    scene.frame(); // warm-up
    for (auto _ : state) {
        scene.frame();
        benchmark::ClobberMemory();
    }
    const double px = static_cast<double>(sceneOf(size).n) * size * size;
    state.counters["Mpix/s"] = benchmark::Counter(px * static_cast<double>(state.iterations()) * 1e-6,
                                                  benchmark::Counter::kIsRate);
    state.SetLabel(fillName(fill));
    ShutDownSystem();
}

// ---------------------------------------------------------------- OSMesa

#if defined(RASTEL_BENCH_OSMESA)
struct GlScene {
    int size;
    bool textured;
    std::vector<float> pos, st;
    std::vector<uint32_t> col;

    GlScene(int size_, bool textured_) : size(size_), textured(textured_)
    {
        const Scene& s = sceneOf(size);
        pos.resize(16 * static_cast<size_t>(s.n));
        st.resize(8 * static_cast<size_t>(s.n));
        col.resize(4 * static_cast<size_t>(s.n));
        for (int i = 0; i < s.n; i++) {
            const Poly& p = s.polys[static_cast<size_t>(i)];
            for (int c = 0; c < 4; c++) {
                const int alongX = p.farEdge % 2 == 0;
                const float w = textured && onFarEdge(p.farEdge, c) ? static_cast<float>(Persp) : 1.0f;
                float* v = &pos[16 * static_cast<size_t>(i) + 4 * static_cast<size_t>(c)];
                v[0] = static_cast<float>(p.x + CornerX[c] * size) * w;
                v[1] = static_cast<float>(p.y + CornerY[c] * size) * w;
                v[2] = (p.depth + p.tilt * static_cast<float>(CornerX[c])) * w;
                v[3] = w;
                st[8 * static_cast<size_t>(i) + 2 * static_cast<size_t>(c)] =
                    static_cast<float>(CornerX[c]) * static_cast<float>(size) / Tex * (alongX ? 1 : w);
                st[8 * static_cast<size_t>(i) + 2 * static_cast<size_t>(c) + 1] =
                    static_cast<float>(CornerY[c]) * static_cast<float>(size) / Tex * (alongX ? w : 1);
                col[4 * static_cast<size_t>(i) + static_cast<size_t>(c)] = s.pal[p.colour];
            }
        }
    }
};

// One OSMesa context for the process, made before the first GL call.
struct Mesa {
    OSMesaContext ctx = nullptr;
    std::vector<uint32_t> fb = std::vector<uint32_t>(static_cast<size_t>(SceneWidth) * SceneHeight);
    GLuint texture = 0;
    std::string renderer;

    bool start()
    {
        ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (!ctx || !OSMesaMakeCurrent(ctx, fb.data(), GL_UNSIGNED_BYTE, SceneWidth, SceneHeight))
            return false;
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        glViewport(0, 0, SceneWidth, SceneHeight);
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, SceneWidth, 0, SceneHeight, 0, -1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glClearDepth(1.0);
        glClearColor(0, 0, 0, 0);
        glShadeModel(GL_FLAT);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        const Scene& s = sceneOf(64);
        std::vector<uint32_t> rgba(Tex * Tex);
        for (int i = 0; i < Tex * Tex; ++i)
            rgba[static_cast<size_t>(i)] = s.pal[s.texture[i]];
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Tex, Tex, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        return glGetError() == GL_NO_ERROR;
    }

    void use(const GlScene& g)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(4, GL_FLOAT, 0, g.pos.data());
        if (g.textured) {
            glEnable(GL_TEXTURE_2D);
            glDisableClientState(GL_COLOR_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, g.st.data());
        } else {
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, g.col.data());
        }
    }

    void frame(int n)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_QUADS, 0, 4 * n);
        glFinish();
    }

    std::vector<uint8_t> coverage() const
    {
        std::vector<uint8_t> m(fb.size());
        for (size_t i = 0; i < m.size(); ++i)
            m[i] = (fb[i] >> 24) != 0;
        return m;
    }
};

Mesa& mesa()
{
    static Mesa m;
    return m;
}

void BM_Llvmpipe(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const bool textured = state.range(1) != 0;
    GlScene g(size, textured);
    const int n = sceneOf(size).n;
    mesa().use(g);
    for (int i = 0; i < 2; ++i) // shaders are compiled at the first draws
        mesa().frame(n);
    for (auto _ : state)
        mesa().frame(n);
    const double px = static_cast<double>(n) * size * size;
    state.counters["Mpix/s"] = benchmark::Counter(px * static_cast<double>(state.iterations()) * 1e-6,
                                                  benchmark::Counter::kIsRate);
    state.SetLabel(textured ? "textured" : "flat");
}
#endif

// ---------------------------------------------------------------- summary

// Keeps each run's best rate over the repetitions, for the table printed after
// the runs: on a shared machine the best is the least disturbed.
class RateReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("Mpix/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration) {
                double& best = rates[r.run_name.str()];
                best = std::max(best, it->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

constexpr int Sizes[] = {16, 64, 256};

std::string rastelName(int size, RastelFill f)
{
    return "BM_Rastel/size:" + std::to_string(size) + "/fill:" + std::to_string(static_cast<int>(f)) + "/process_time";
}

std::string mesaName(int size, bool textured)
{
    return "BM_Llvmpipe/size:" + std::to_string(size) + "/textured:" + std::to_string(textured ? 1 : 0) +
           "/process_time";
}

void printSummary(const RateReporter& rep)
{
#if defined(RASTEL_BENCH_OSMESA)
    const std::string peer = mesa().renderer.empty() ? "llvmpipe (not run)" : mesa().renderer;
#else
    const std::string peer = "nothing (OSMesa was not found when this benchmark was built)";
#endif
    std::printf("\nlibrastel next to %s, one thread, %dx%d, Mpix per second of CPU time (best repetition):\n", peer.c_str(), SceneWidth,
                SceneHeight);
    std::printf("%-34s %5s %10s %10s %7s %6s\n", "fill", "size", "librastel", "llvmpipe", "ratio", "goal");
    for (RastelFill f : {RastelFill::Flat, RastelFill::PowerOfTwo, RastelFill::AnyWidth, RastelFill::PerPixel}) {
        for (int size : Sizes) {
            auto a = rep.rates.find(rastelName(size, f));
            if (a == rep.rates.end())
                continue;
            auto b = rep.rates.find(mesaName(size, f != RastelFill::Flat));
            if (b == rep.rates.end()) {
                std::printf("%-34s %5d %10.1f %10s\n", fillName(f), size, a->second, "-");
                continue;
            }
            const double goal = f == RastelFill::Flat ? 2.0 : 1.5;
            const double ratio = a->second / b->second;
            std::printf("%-34s %5d %10.1f %10.1f %6.2fx %5.1fx%s\n", fillName(f), size, a->second, b->second, ratio,
                        goal, ratio >= goal ? "" : "  below goal");
        }
    }
}

#if defined(RASTEL_BENCH_OSMESA)
// Both rasterisers must cover the same pixels of a frame, or the figures compare different work.
bool sameCoverage()
{
    for (int size : Sizes) {
        const int n = sceneOf(size).n;
        for (bool textured : {false, true}) {
            GlScene g(size, textured);
            mesa().use(g);
            mesa().frame(n);
            const std::vector<uint8_t> want = mesa().coverage();
            for (RastelFill f : {RastelFill::Flat, RastelFill::PowerOfTwo, RastelFill::AnyWidth, RastelFill::PerPixel}) {
                if ((f != RastelFill::Flat) != textured)
                    continue;
                RastelScene r(size, f);
                r.begin();
                r.frame();
                const std::vector<uint8_t> got = r.coverage();
                ShutDownSystem();
                size_t differ = 0;
                for (size_t i = 0; i < got.size(); ++i)
                    differ += got[i] != want[i];
                if (differ != 0) {
                    std::fprintf(stderr, "coverage differs: %s, size %d: %zu pixels\n", fillName(f), size, differ);
                    return false;
                }
            }
        }
    }
    std::printf("coverage: librastel and llvmpipe cover the same pixels in every scene\n");
    return true;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    const char* dump = nullptr;
    int dumpSize = 64;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dump = argv[++i];
        else if (std::strcmp(argv[i], "--dump-size") == 0 && i + 1 < argc)
            dumpSize = std::atoi(argv[++i]);
        else
            args.push_back(argv[i]);
    }
    if (dump) {
        if (dumpSize < 1 || dumpSize > SceneHeight) {
            std::fprintf(stderr, "--dump-size must lie between 1 and %d\n", SceneHeight);
            return 2;
        }
        return dumpScene(dump, dumpSize) ? 0 : 1;
    }

    bool withMesa = false;
#if defined(RASTEL_BENCH_OSMESA)
    // Mesa is started only when the filter (a regular expression) leaves some of its runs.
    withMesa = true;
    const std::string filterKey = "--benchmark_filter=";
    for (const char* a : args) {
        const std::string arg = a;
        if (arg.rfind(filterKey, 0) != 0)
            continue;
        std::string pattern = arg.substr(filterKey.size());
        const bool negative = !pattern.empty() && pattern[0] == '-';
        if (negative)
            pattern.erase(0, 1);
        const std::regex re(pattern);
        withMesa = false;
        for (int size : Sizes)
            for (bool textured : {false, true})
                withMesa = withMesa || std::regex_search(mesaName(size, textured), re) != negative;
    }
    if (withMesa) {
        // Mesa reads these when it starts: llvmpipe, one rasteriser thread.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", "1", 1);
        if (!mesa().start()) {
            std::fprintf(stderr, "OSMesa context creation failed\n");
            return 1;
        }
        if (!sameCoverage())
            return 1;
    }
#endif
    // Size by size, both rasterisers one after the other: on a shared machine the
    // figures compared are taken close together.
    for (int size : Sizes) {
        for (int f = 0; f < 4; ++f)
            benchmark::RegisterBenchmark("BM_Rastel", BM_Rastel)
                ->Args({size, f})
                ->ArgNames({"size", "fill"})
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond);
#if defined(RASTEL_BENCH_OSMESA)
        for (int t = 0; t < 2 && withMesa; ++t)
            benchmark::RegisterBenchmark("BM_Llvmpipe", BM_Llvmpipe)
                ->Args({size, t})
                ->ArgNames({"size", "textured"})
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond);
#endif
    }
    (void)withMesa;

    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 2;
    // Colours only on a terminal.
    RateReporter rep(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                           : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&rep);
    printSummary(rep);
    benchmark::Shutdown();
    return 0;
}
