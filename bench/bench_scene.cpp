// One picture of a large molecule: Molecule2Shape (with its sort), drawing every shape into a
// 1000 x 800 memory surface, and destroying the list, as a pane's paint does. The phases are
// also timed one by one. Phases that draw, and Molecule2Shape, which shares its work out to the
// same threads, run on as many threads as the machine's cores give and on one (counter
// "bands").

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "app/kelvane.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "molgen.h"
#include "platform/gdi.h"
#include "platform/gdi_bands.h"
#include "scene/convert.h"
#include "scene/drawarr.h"
#include "scene/windata.h"
#include "settings/style.h"

namespace {

constexpr int Width = 1000;
constexpr int Height = 800;

enum Kind { Protein, Lattice };

// A molecule fitted to a white 1000 x 800 memory surface, as File Open leaves a pane.
class Scene {
public:
    explicit Scene(Kind kind) {
        ChemistryInfo info;
        ChemistryInfo::BondFudge = 1.12f;
        if (kind == Protein)
            MakeProtein(molecule, 11000);
        else
            MakeLattice(molecule, 32767);
        molecule.GenerateBonds();
        rotation = TMatrix(0, 0.4f);
        rotation *= TMatrix(2, 0.6f);

        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, Width, Height);
        old = SelectObject(dc, bitmap);
        const float c = molecule.OutsideRadius() * 1.2f;
        MFrame frame;
        frame.setWCS(0, 0, Width, Height);
        frame.setUCS(-c, c, c, -c);
        frame.setScale();
        CurrentWindow::DC = dc;
        CurrentWindow::Frame = frame;
        CurrentWindow::rc = RECT{0, 0, Width, Height};
    }
    ~Scene() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void clear() const { BitBlt(dc, 0, 0, Width, Height, nullptr, 0, 0, WHITENESS); }

    TMolecule molecule;
    MPlotStyle style;
    TMatrix rotation;
    HDC dc = nullptr;

private:
    HBITMAP bitmap = nullptr;
    HBITMAP old = nullptr;
};

// Built once per molecule: finding the bonds of the lattice is not what is measured. Released
// before main returns, while the drawing objects they hold can still be released.
std::unique_ptr<Scene> scenes[2];

Scene& scene(Kind kind) {
    if (!scenes[kind])
        scenes[kind] = std::make_unique<Scene>(kind);
    return *scenes[kind];
}

void count(benchmark::State& state, const Scene& s, const TShape* list) {
    int shapes = 0;
    for (; list; list = list->next)
        ++shapes;
    state.counters["atoms"] = s.molecule.nAtoms;
    state.counters["bonds"] = s.molecule.nBonds;
    state.counters["shapes"] = shapes;
}

// The whole picture: convert and sort, draw, destroy.
void BM_Picture(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    for (auto _ : state) {
        s.clear();
        TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
        list->draw_list();
        list->delete_list();
    }
    TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
    count(state, s, list);
    list->delete_list();
}

// The whole picture without atom labels: what the shapes other than text cost.
void BM_PictureUnlabelled(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    MPlotStyle style = s.style;
    style.LabelAtoms = 0;
    for (auto _ : state) {
        s.clear();
        TShape* list = Molecule2Shape(s.molecule, style, s.rotation);
        list->draw_list();
        list->delete_list();
    }
}

// Molecule2Shape alone (building the shapes and sorting them).
void BM_Convert(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    for (auto _ : state) {
        TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
        state.PauseTiming();
        list->delete_list();
        state.ResumeTiming();
    }
}

void link(const std::vector<TShape*>& shapes) {
    for (size_t i = 0; i + 1 < shapes.size(); ++i)
        shapes[i]->next = shapes[i + 1];
    shapes.back()->next = nullptr;
}

// Keeps the compiler from dropping the sort that returned list. DoNotOptimize gets a copy:
// given the loop's own variable, GCC's sanitizer build kept its value from before the loop.
void kept(TShape* list) {
    benchmark::DoNotOptimize(list);
}

// sort_list alone, on the picture's shapes linked in a shuffled order.
void BM_Sort(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
    std::vector<TShape*> shapes;
    for (TShape* p = list; p; p = p->next)
        shapes.push_back(p);
    std::mt19937 random(1);
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(shapes.begin(), shapes.end(), random);
        link(shapes);
        state.ResumeTiming();
        list = sort_list(shapes.front());
        kept(list);
    }
    list->delete_list();
}

// sort_list alone, on the list a paint hands it: Molecule2Shape's, already far to near.
void BM_SortAsPainted(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
    for (auto _ : state) {
        list = sort_list(list);
        kept(list);
    }
    list->delete_list();
}

// draw_list alone.
void BM_Draw(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
    for (auto _ : state) {
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        list->draw_list();
    }
    list->delete_list();
}

// draw_list of the picture's shapes of one class only, in picture order.
template <class Shape> void BM_DrawOnly(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
    std::vector<TShape*> all;
    std::vector<TShape*> links;
    for (TShape* p = list; p; p = p->next) {
        all.push_back(p);
        links.push_back(p->next);
    }
    TShape* head = nullptr;
    TShape** tail = &head;
    for (TShape* p : all) {
        if (dynamic_cast<Shape*>(p)) {
            *tail = p;
            tail = &p->next;
        }
    }
    *tail = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        if (head)
            head->draw_list();
    }
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->next = links[i];
    list->delete_list();
}

// delete_list alone.
void BM_Delete(benchmark::State& state, Kind kind) {
    Scene& s = scene(kind);
    for (auto _ : state) {
        state.PauseTiming();
        TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
        state.ResumeTiming();
        list->delete_list();
    }
}

// Pictures of 32,767 atoms that no chemist writes, each painted as a pane paints it
// (Molecule2Shape, Shape2Screen onto a 1000 x 800 surface, delete_list): every atom at one
// point, every atom in a 1 angstrom cube, and a lattice at a bond tolerance of 10. Each paints
// at most the bonds the search keeps, 8 per atom.
enum Crowd { AtOnePoint, InCube, WideLattice };

void BM_CrowdedPaint(benchmark::State& state, Crowd crowd) {
    const ChemistryInfo info;
    (void)info;
    ChemistryInfo::BondFudge = crowd == WideLattice ? 10.0f : 1.12f;
    TMolecule m;
    if (crowd == WideLattice)
        MakeLattice(m, 32767);
    else
        MakeCrowd(m, 32767, crowd == InCube ? 1.0f : 0.0f);
    m.GenerateBonds();
    const MPlotStyle style;
    TMatrix rotation(0, 0.4f);
    rotation *= TMatrix(2, 0.6f);
    MFrame frame;
    frame.setWCS(0, 0, Width, Height);
    const float c = m.OutsideRadius() * 1.2f;
    frame.setUCS(-c, c, c, -c);
    const RECT rc{0, 0, Width, Height};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, Width, Height);
    HBITMAP old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        TShape* list = Molecule2Shape(m, style, rotation);
        if (!list) {
            state.SkipWithError("no picture");
            break;
        }
        Shape2Screen(dc, rc, frame, list);
        list->delete_list();
    }
    state.counters["atoms"] = m.nAtoms;
    state.counters["bonds"] = m.nBonds;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Registers run under name, in the given number of bands (counter "bands"), reported in
// milliseconds as aggregates of 7 repetitions.
template <class Run>
benchmark::internal::Benchmark* registerInBands(const std::string& name, int bands, Run run) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [run, bands](benchmark::State& state) {
                                            gdibands::setBandCount(bands);
                                            run(state);
                                            state.counters["bands"] = gdibands::bandCount();
                                            gdibands::setBandCount(0);
                                        })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
}

void registerCrowded() {
    const struct {
        const char* name;
        Crowd crowd;
    } crowds[] = {{"CrowdedPaint/onepoint32767", AtOnePoint},
                  {"CrowdedPaint/cube32767", InCube},
                  {"CrowdedPaint/lattice32767tol10", WideLattice}};
    // In as many bands as the machine's cores give, and in one band.
    const int cores = gdibands::bandCount();
    std::vector<int> counts{cores};
    if (cores > 1)
        counts.push_back(1);
    for (const auto& c : crowds)
        for (int bands : counts)
            registerInBands(
                std::string(c.name) + "/bands:" + std::to_string(bands), bands,
                [crowd = c.crowd](benchmark::State& state) { BM_CrowdedPaint(state, crowd); });
}

const struct {
    const char* name;
    Kind kind;
} Molecules[] = {{"protein11000", Protein}, {"lattice32767", Lattice}};

void registerAll() {
    const struct {
        const char* name;
        void (*run)(benchmark::State&, Kind);
    } phases[] = {{"Picture", BM_Picture},
                  {"PictureUnlabelled", BM_PictureUnlabelled},
                  {"Convert", BM_Convert},
                  {"Sort", BM_Sort},
                  {"SortAsPainted", BM_SortAsPainted},
                  {"Draw", BM_Draw},
                  {"DrawSpheres", BM_DrawOnly<TSphere>},
                  {"DrawLabels", BM_DrawOnly<TLabel>},
                  {"DrawBonds", BM_DrawOnly<TCylinder>},
                  {"Delete", BM_Delete}};
    // The drawing phases and Molecule2Shape also in one band, on the calling thread alone.
    const int cores = gdibands::bandCount();
    for (const auto& phase : phases)
        for (const auto& m : Molecules) {
            const bool draws = std::string(phase.name).rfind("Picture", 0) == 0 ||
                               std::string(phase.name).rfind("Draw", 0) == 0 ||
                               std::string(phase.name) == "Convert";
            std::vector<int> counts{cores};
            if (draws && cores > 1)
                counts.push_back(1);
            for (int bands : counts) {
                const std::string name = std::string(phase.name) + "/" + m.name +
                                         (draws ? "/bands:" + std::to_string(bands) : "");
                benchmark::internal::Benchmark* b = registerInBands(
                    name, bands, [run = phase.run, kind = m.kind](benchmark::State& state) {
                        run(state, kind);
                    });
                // Each destruction needs a list made outside the timing: a number of them
                // that does not grow as destroying gets faster.
                if (std::string(phase.name) == "Delete")
                    b->Iterations(200);
            }
        }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerAll();
    registerCrowded();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& s : scenes)
        s.reset();
    return 0;
}
