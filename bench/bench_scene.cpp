// Pictures of molecules of 1,000 to 1,000,000 atoms: Molecule2Shape (with its sort), drawing every
// shape into a 1000 x 800 memory surface, and destroying the list, as a pane's paint does. The
// two largest are also timed phase by phase. Phases that draw, and Molecule2Shape, which shares
// its work out to the same threads, run as the program runs them ("bands:auto") and on one band;
// the whole picture also in a band for every core. Each benchmark selects its own scene's surface
// and frame before it starts. PictureShaded is the whole picture with shaded spheres. The whole
// pictures are made for the surface they are drawn on, as a pane's are, so that they leave out
// what nearer spheres hide; PictureZoomed is the picture zoomed in eight times (spheres some
// pixels across), and PictureZoomedWhole the same with every shape made (the cover cull off).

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
#include "platform/testhooks.h"
#include "scene/convert.h"
#include "scene/cover.h"
#include "scene/drawarr.h"
#include "scene/windata.h"
#include "settings/style.h"

namespace {

constexpr int Width = 1000;
constexpr int Height = 800;

enum Kind { Protein, Lattice, Water };

// The molecules pictured: proteins of 1,000 to 11,000 atoms, lattices of 32,767 and a million
// atoms, and a million-atom water box.
struct Molecule {
    const char* name;
    Kind kind;
    int atoms;
    bool everyPhase; // timed phase by phase too, else as a whole picture only
};
constexpr Molecule Molecules[] = {
    {"protein1000", Protein, 1000, false},      {"protein4000", Protein, 4000, false},
    {"protein11000", Protein, 11000, true},     {"lattice32767", Lattice, 32767, true},
    {"lattice1000000", Lattice, 1000000, true}, {"water1000000", Water, 1000000, false}};
constexpr size_t MoleculeCount = sizeof Molecules / sizeof Molecules[0];

// A molecule fitted to a white 1000 x 800 memory surface, as File Open leaves a pane.
class Scene {
public:
    explicit Scene(const Molecule& m) {
        ChemistryInfo info;
        ChemistryInfo::BondFudge = 1.12f;
        if (m.kind == Protein)
            MakeProtein(molecule, m.atoms);
        else if (m.kind == Water)
            MakeWaterBox(molecule, m.atoms);
        else
            MakeLattice(molecule, m.atoms);
        molecule.GenerateBonds();
        rotation = TMatrix(0, 0.4f);
        rotation *= TMatrix(2, 0.6f);

        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, Width, Height);
        old = SelectObject(dc, bitmap);
        const float c = molecule.OutsideRadius() * 1.2f;
        frame.setWCS(0, 0, Width, Height);
        frame.setUCS(-c, c, c, -c);
        frame.setScale();
    }
    // Where the scene's pictures are drawn.
    TPictureView view() const { return TPictureView{frame, rc}; }
    // The same zoomed in by zoom about the centre.
    TPictureView zoomed(float zoom) const {
        TPictureView v = view();
        const float c = frame.UCS.right / zoom;
        v.frame.setUCS(-c, c, c, -c);
        v.frame.setScale();
        return v;
    }
    ~Scene() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Makes this scene's surface, frame and rectangle the ones shapes draw through: scenes are
    // built once and in turn, and each benchmark draws the scene it names.
    void select() const {
        CurrentWindow::DC = dc;
        CurrentWindow::Frame = frame;
        CurrentWindow::rc = rc;
    }
    bool selected() const {
        const MFrame& f = CurrentWindow::Frame;
        return CurrentWindow::DC == dc && CurrentWindow::rc.left == rc.left &&
               CurrentWindow::rc.top == rc.top && CurrentWindow::rc.right == rc.right &&
               CurrentWindow::rc.bottom == rc.bottom && f.Scale == frame.Scale &&
               f.UCS.left == frame.UCS.left && f.UCS.top == frame.UCS.top &&
               f.UCS.right == frame.UCS.right && f.UCS.bottom == frame.UCS.bottom;
    }

    // WHITENESS fills without reading a source, so the source context can be null.
    void clear() const { BitBlt(dc, 0, 0, Width, Height, nullptr, 0, 0, WHITENESS); }

    TMolecule molecule;
    MPlotStyle style;
    TMatrix rotation;
    HDC dc = nullptr;

private:
    MFrame frame;
    RECT rc{0, 0, Width, Height};
    HBITMAP bitmap = nullptr;
    HBITMAP old = nullptr;
};

// Built once per molecule: finding the bonds of the lattice is not what is measured. Released
// before main returns, while the drawing objects they hold can still be released.
std::unique_ptr<Scene> scenes[MoleculeCount];

// The scene of molecule m, selected for drawing; null, with the benchmark stopped, when the
// drawing globals do not name it.
Scene* scene(benchmark::State& state, size_t m) {
    if (!scenes[m])
        scenes[m] = std::make_unique<Scene>(Molecules[m]);
    Scene& s = *scenes[m];
    s.select();
    if (!s.selected()) {
        state.SkipWithError("the drawing globals do not name the scene's surface");
        return nullptr;
    }
    return &s;
}

// Follows the next links, so it has to run before delete_list.
void count(benchmark::State& state, const Scene& s, const TShape* list) {
    int shapes = 0;
    for (; list; list = list->next)
        ++shapes;
    state.counters["atoms"] = s.molecule.nAtoms;
    state.counters["bonds"] = s.molecule.nBonds;
    state.counters["shapes"] = shapes;
}

// The whole picture: convert and sort, draw, destroy.
void BM_Picture(benchmark::State& state, size_t m) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
    const TPictureView view = s.view();
    for (auto _ : state) {
        s.clear();
        TShape* list =
            Molecule2Shape(s.molecule, s.style, s.rotation, nullptr, nullptr, nullptr, &view);
        list->draw_list();
        list->delete_list();
    }
    TShape* list =
        Molecule2Shape(s.molecule, s.style, s.rotation, nullptr, nullptr, nullptr, &view);
    count(state, s, list);
    list->delete_list();
}

// The whole picture in the scene's style as change leaves it.
void pictureIn(benchmark::State& state, size_t m, void (*change)(MPlotStyle&)) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
    MPlotStyle style = s.style;
    change(style);
    const TPictureView view = s.view();
    for (auto _ : state) {
        s.clear();
        TShape* list =
            Molecule2Shape(s.molecule, style, s.rotation, nullptr, nullptr, nullptr, &view);
        list->draw_list();
        list->delete_list();
    }
}

// The whole picture zoomed in eight times, cull on or off; the counter "shapes" is how many the
// list holds.
void pictureZoomed(benchmark::State& state, size_t m, bool cull) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
    const TPictureView view = s.zoomed(8.0f);
    CurrentWindow::Frame = view.frame;
    setCoverCull(cull);
    for (auto _ : state) {
        s.clear();
        TShape* list =
            Molecule2Shape(s.molecule, s.style, s.rotation, nullptr, nullptr, nullptr, &view);
        list->draw_list();
        list->delete_list();
    }
    TShape* list =
        Molecule2Shape(s.molecule, s.style, s.rotation, nullptr, nullptr, nullptr, &view);
    count(state, s, list);
    list->delete_list();
    setCoverCull(true);
    s.select();
}

void BM_PictureZoomed(benchmark::State& state, size_t m) {
    pictureZoomed(state, m, true);
}

void BM_PictureZoomedWhole(benchmark::State& state, size_t m) {
    pictureZoomed(state, m, false);
}

// The whole picture without atom labels: what the shapes other than text cost.
void BM_PictureUnlabelled(benchmark::State& state, size_t m) {
    pictureIn(state, m, [](MPlotStyle& style) { style.LabelAtoms = 0; });
}

// The whole picture with shaded spheres and bonds, to hold against Picture.
void BM_PictureShaded(benchmark::State& state, size_t m) {
    pictureIn(state, m, [](MPlotStyle& style) { style.ShadedSpheres = 1; });
}

// Molecule2Shape alone (building the shapes and sorting them).
void BM_Convert(benchmark::State& state, size_t m) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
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
void BM_Sort(benchmark::State& state, size_t m) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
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
void BM_SortAsPainted(benchmark::State& state, size_t m) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
    TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
    for (auto _ : state) {
        list = sort_list(list);
        kept(list);
    }
    list->delete_list();
}

// draw_list alone.
void BM_Draw(benchmark::State& state, size_t m) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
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
template <class Shape> void BM_DrawOnly(benchmark::State& state, size_t m) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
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
void BM_Delete(benchmark::State& state, size_t m) {
    Scene* const selected = scene(state, m);
    if (!selected)
        return;
    Scene& s = *selected;
    for (auto _ : state) {
        state.PauseTiming();
        TShape* list = Molecule2Shape(s.molecule, s.style, s.rotation);
        state.ResumeTiming();
        list->delete_list();
    }
}

// Pictures of 32,767 and a million atoms that no chemist writes, each painted as a pane paints it
// (Molecule2Shape, Shape2Screen onto a 1000 x 800 surface, delete_list): every atom at one
// point, every atom in a 1 angstrom cube, and a lattice at a bond tolerance of 10. Each paints
// at most the bonds the search keeps, 8 per atom.
enum Crowd { AtOnePoint, InCube, WideLattice };

void BM_CrowdedPaint(benchmark::State& state, Crowd crowd, int atoms) {
    const ChemistryInfo info;
    (void)info;
    ChemistryInfo::BondFudge = crowd == WideLattice ? 10.0f : 1.12f;
    TMolecule m;
    if (crowd == WideLattice)
        MakeLattice(m, atoms);
    else
        MakeCrowd(m, atoms, crowd == InCube ? 1.0f : 0.0f);
    m.GenerateBonds();
    const MPlotStyle style;
    TMatrix rotation(0, 0.4f);
    rotation *= TMatrix(2, 0.6f);
    MFrame frame;
    frame.setWCS(0, 0, Width, Height);
    const float c = m.OutsideRadius() * 1.2f;
    frame.setUCS(-c, c, c, -c);
    frame.setScale();
    const RECT rc{0, 0, Width, Height};
    const TPictureView view{frame, rc};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, Width, Height);
    HBITMAP old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        TShape* list = Molecule2Shape(m, style, rotation, nullptr, nullptr, nullptr, &view);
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
        int atoms;
    } crowds[] = {{"CrowdedPaint/onepoint32767", AtOnePoint, 32767},
                  {"CrowdedPaint/cube32767", InCube, 32767},
                  {"CrowdedPaint/lattice32767tol10", WideLattice, 32767},
                  {"CrowdedPaint/onepoint1000000", AtOnePoint, 1000000},
                  {"CrowdedPaint/cube1000000", InCube, 1000000}};
    // In as many bands as the machine's cores give, and in one band.
    const int cores = gdibands::bandCount();
    std::vector<int> counts{cores};
    if (cores > 1)
        counts.push_back(1);
    for (const auto& c : crowds)
        for (int bands : counts)
            registerInBands(std::string(c.name) + "/bands:" + std::to_string(bands), bands,
                            [crowd = c.crowd, atoms = c.atoms](benchmark::State& state) {
                                BM_CrowdedPaint(state, crowd, atoms);
                            });
}

void registerAll() {
    const struct {
        const char* name;
        void (*run)(benchmark::State&, size_t);
    } phases[] = {{"Picture", BM_Picture},
                  {"PictureUnlabelled", BM_PictureUnlabelled},
                  {"PictureShaded", BM_PictureShaded},
                  {"PictureZoomed", BM_PictureZoomed},
                  {"PictureZoomedWhole", BM_PictureZoomedWhole},
                  {"Convert", BM_Convert},
                  {"Sort", BM_Sort},
                  {"SortAsPainted", BM_SortAsPainted},
                  {"Draw", BM_Draw},
                  {"DrawSpheres", BM_DrawOnly<TSphere>},
                  {"DrawLabels", BM_DrawOnly<TLabel>},
                  {"DrawBonds", BM_DrawOnly<TCylinder>},
                  {"Delete", BM_Delete}};
    // The drawing phases and Molecule2Shape also in one band, on the calling thread alone;
    // "bands:auto" is as the program draws: in as many bands as the cores give.
    const int cores = gdibands::bandCount();
    for (const auto& phase : phases)
        for (size_t m = 0; m < MoleculeCount; ++m) {
            const std::string phaseName = phase.name;
            if (!Molecules[m].everyPhase && phaseName != "Picture")
                continue;
            const bool draws = phaseName.rfind("Picture", 0) == 0 ||
                               phaseName.rfind("Draw", 0) == 0 || phaseName == "Convert";
            std::vector<int> counts{0};
            if (draws && cores > 1)
                counts.push_back(1);
            // The whole picture also in a band for every core, whatever its work.
            if (phaseName == "Picture" && cores > 1)
                counts.push_back(cores);
            for (int bands : counts) {
                const std::string name =
                    phaseName + "/" + Molecules[m].name +
                    (draws ? "/bands:" + (bands == 0 ? std::string("auto") : std::to_string(bands))
                           : "");
                benchmark::internal::Benchmark* b = registerInBands(
                    name, bands, [run = phase.run, m](benchmark::State& state) { run(state, m); });
                // Each destruction needs a list made outside the timing: a number of them
                // that does not grow as destroying gets faster.
                if (phaseName == "Delete")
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
