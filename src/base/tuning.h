#pragma once

// Every threshold and grain that decides how drawing work is shared out, in one place. Each is
// named for what it decides and says what chose it. The header needs nothing but <cstddef>, so
// every layer may include it (model and readers too, which include nothing of platform).
//
// The figures quoted are medians of the Release benchmarks (bench_scene, bench_surface,
// bench_tick, bench_first_picture) on the machines named; rerun them after changing a value.
// "Chosen by hand" marks a value no recorded run singled out: it is safe, not optimal.

#include <chrono>
#include <cstddef>

namespace tuning {

// ---------------------------------------------------------------- threads

// The most bands (and so threads) a picture is drawn in. Above 16 the hand-out and the wait for
// the last band cost more than a band saves at the pane's sizes (bench_scene Picture/32k on 15
// cores gained nothing beyond 12 bands).
constexpr int kMaxBands = 16;

// From this many bands on, workers look for the next pass a moment before they sleep. With
// fewer, a spinning worker takes a core the caller needs (bench_scene Picture/11k on 2 and 3
// cores: 2.86 ms waking each pass, 5.5 ms spinning).
constexpr int kSpinningBands = 4;

// How long the caller spins for the workers to finish before it sleeps: being woken takes about
// as long as a band of a large picture (bench_tick HeldRotationTick/protein11000).
constexpr auto kCallerSpin = std::chrono::milliseconds(2);

// How long a worker looks for the next pass before it sleeps (chosen by hand: a picture's
// passes follow each other within tens of microseconds).
constexpr auto kWorkerSpin = std::chrono::microseconds(200);

// How long a thread waiting for a step of a stepped job spins before it sleeps (chosen by hand,
// as kWorkerSpin: steps of one picture follow each other closely).
constexpr auto kStepSpin = std::chrono::microseconds(200);

// A worker's stack: the most any worker touched in the tests and benchmarks was 20 KB; the
// default 8 MB made a process under a low memory limit fail to start them.
constexpr std::size_t kWorkerStack = 256 * 1024;

// ---------------------------------------------------------------- held drawings

// Held drawings a band must have to repay handing it out: about the time a thread takes to
// wake, start and report back (note of the band work: 1k-atom pictures drew as fast in one
// band; 4k atoms gained from a second).
constexpr std::size_t kDrawingsPerBand = 4096;

// The lowest band, in rows: thinner bands share too many drawings with their neighbours
// (chosen by hand).
constexpr int kMinBandRows = 8;

// A band's measured cost a row is kept within this factor of the usual one when the next
// picture's bands are parted, so that one slow pass does not skew them (chosen by hand).
constexpr double kBandRateSpread = 4.0;

// On one core, drawings held before deciding whether holding pays: it does only where drawings
// hide others, which the first ones show (bench_surface SurfacePass held:0/1).
constexpr std::size_t kProbeDrawings = 512;
// ... and holding goes on when those cover this share of the picture solidly.
constexpr double kProbeSolidShare = 0.5;

// Leaving out hidden drawings: after kHiddenTrial drawings tested from the last, the test stops
// when fewer than one in kHiddenWorth was found hidden (bench_scene CrowdedPaint: the cube
// leaves most out; the lattice few, where the test would only cost).
constexpr std::size_t kHiddenTrial = 256;
constexpr std::size_t kHiddenWorth = 8;

// A band picks the drawings that reach it this many at a time (a block fits the first-level
// cache).
constexpr std::size_t kPickBlock = 256;

// From this many drawings on, a run that a batch of several bands holds is recorded by the band
// threads (bench_scene Picture/11k: recording on one thread cost 1.1 ms of 2.2).
constexpr std::size_t kParallelRun = 8192;

// Drawings a recording thread works out before it puts them in the list: a piece fits the
// first-level cache beside the drawings.
constexpr std::size_t kRecordPiece = 128;

// From this many bands on, a shape list's made run is recorded by the band threads, also where
// they sleep between passes (bench_scene Picture on 2 cores: lattice32767 19.9 ms recorded on
// the caller, 12.9 ms on the band threads; protein11000 3.23 ms, 2.71 ms).
constexpr int kRecordingBands = 2;

// Texts whose masks are kept; beyond, the cache starts again (chosen by hand: labels repeat a
// few element symbols and numbers).
constexpr std::size_t kTextMasks = 4096;

// ---------------------------------------------------------------- fills and copies

// Fills and copies of fewer pixels are done on the calling thread: a pane's picture (some
// 800,000 pixels) is filled faster on one thread than the sleeping threads wake.
constexpr long long kSharedFillArea = 1LL << 18;
// ... and of more, a part a band of at least this many pixels.
constexpr std::size_t kFillPartArea = std::size_t{1} << 20;

// ---------------------------------------------------------------- the scene

// From this many shapes on, with kSpinningBands bands or more, a picture's shapes are made by
// the band threads: keeping them in step costs about what 10,000 shapes do on one thread.
constexpr std::size_t kParallelPicture = 16384;
// With fewer bands the steps cost more: an 11,000-atom picture is made faster on one thread
// with two or three.
constexpr std::size_t kParallelPictureFewBands = 65536;

// From this many shapes on, a list made in rooms is drawn from them as one run that the surface
// asks the shapes for (on the band threads where it records in several); shorter lists are
// walked by their links (bench_scene Picture/11k against 4k).
constexpr std::size_t kParallelListDrawing = 20000;

// The cover cull (scene/cover.h). From this many shapes on, a picture made for the surface it is
// drawn on leaves out, as its entries are set down, the spheres and bonds that draw nothing there
// (no pixels, or wholly off the surface); below, the test costs more than the shapes it leaves out
// (chosen by hand: about what sharing the picture's steps out starts at).
constexpr std::size_t kCoverCullShapes = 16384;
// ... and in at most this many bands, where spheres can hide others (some pixels across), it is
// walked from the nearest shape to the farthest, leaving out those nearer spheres hide. The walk
// is one thread's: on 15 cores it cost more than it saved (bench_scene PictureZoomed/
// lattice1000000: 99 ms against 79 with every shape made), on one it saves a third (317 ms
// against 502).
constexpr int kCoverWalkBands = 3;

// Items a piece of a picture's steps takes, by step: the atoms' rotation, the bonds' depths and
// cylinders, the sorted entries of bonds and of atoms, the shapes made (chosen by hand so that
// a piece takes some tens of microseconds).
constexpr std::size_t kAtomGrain = 2048;
constexpr std::size_t kBondGrain = 4096;
constexpr std::size_t kBondEntryGrain = 8192;
constexpr std::size_t kAtomEntryGrain = 4096;
constexpr std::size_t kShapeGrain = 4096;
// The most pieces a thread is given in a step: more only add hand-outs.
constexpr std::size_t kMaxRoundsPerThread = 4;

} // namespace tuning
