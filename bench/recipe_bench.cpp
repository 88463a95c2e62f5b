// Measures what the generator's recipes make: for each category the five
// features of the effects of many seeds, their lowest and highest values
// next to the ranges the recipe documents, and how long the measuring takes.
//
//   build/recipe_bench [SEEDS] [CATEGORY]
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "opl/opl_emulator.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/recipes.h"

int main(int argc, char** argv) {
    int seeds = argc > 1 ? std::atoi(argv[1]) : 200;
    const char* only = argc > 2 ? argv[2] : nullptr;
    unsigned threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::vector<SoundFeatures>> all;
    for (const Recipe& recipe : kRecipes) {
        all.emplace_back();
        if (only && std::strcmp(only, recipe.name) != 0) continue;
        auto start = std::chrono::steady_clock::now();
        std::vector<SoundFeatures> measured(static_cast<size_t>(seeds));
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int s = static_cast<int>(t); s < seeds; s += static_cast<int>(threads)) {
                    EffectSound sound;
                    renderRecord(drawRecipe(recipe, static_cast<uint64_t>(s) + 1), "nuked", kOplNativeRateHz, 0,
                                 &sound);
                    measured[static_cast<size_t>(s)] = measureFeatures(monoOf(sound));
                }
            });
        for (auto& w : workers) w.join();
        all.back() = measured;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s (%d seeds, %.2f s)\n", recipe.name, seeds, seconds);
        for (int i = 0; i < kFeatureCount; ++i) {
            std::vector<double> v;
            for (const auto& f : measured) v.push_back(featureValue(f, i));
            std::sort(v.begin(), v.end());
            int outside = 0;
            for (double x : v) outside += !recipe.features[i].contains(x);
            std::printf("  %-12s %10.4g %10.4g %10.4g   documented %g to %g%s\n", kFeatureNames[i], v.front(),
                        v[v.size() / 2], v.back(), recipe.features[i].low, recipe.features[i].high,
                        outside ? "  OUTSIDE" : "");
        }
    }
    // Ranges a little wider than measured, rounded, as the recipes
    // document them.
    if (std::getenv("RECIPE_BENCH_SUGGEST")) {
        for (int c = 0; c < kRecipeCount && !only; ++c) {
            std::printf("%-10s {", kRecipes[c].name);
            for (int i = 0; i < kFeatureCount; ++i) {
                double lo = 1e300, hi = -1e300;
                for (const auto& f : all[c])
                    lo = std::min(lo, featureValue(f, i)), hi = std::max(hi, featureValue(f, i));
                const double widen[kFeatureCount][2] = {{0.9, 1.1},   {0.95, 1.05}, {1, 1},
                                                        {0.95, 1.05}, {0.8, 1.25},  {1, 1}};
                lo *= widen[i][0];
                hi *= widen[i][1];
                if (i == 2) hi += 5;
                if (i == 5) {
                    // Octaves, either way: a tenth wider, in tenths.
                    std::printf("{%g, %g}%s", std::floor((lo - 0.1) * 10) / 10, std::ceil((hi + 0.1) * 10) / 10,
                                i + 1 < kFeatureCount ? ", " : "}},\n");
                    continue;
                }
                auto round = [&](double v, bool up) {
                    double step = i == 4 ? std::pow(10, std::floor(std::log10(std::max(v, 1e-9))) - 1)
                                         : std::pow(10, std::max(0.0, std::floor(std::log10(std::max(v, 1.0))) - 1));
                    return (up ? std::ceil(v / step) : std::floor(v / step)) * step;
                };
                std::printf("{%g, %g}%s", round(lo, false), round(hi, true), i + 1 < kFeatureCount ? ", " : "}},\n");
            }
        }
    }
    // Which features tell each pair of categories apart: those whose
    // measured ranges do not overlap.
    if (only) return 0;
    std::printf("\nfeatures whose measured ranges do not overlap (l p a c f m):\n%10s", "");
    for (const Recipe& r : kRecipes) std::printf(" %9.9s", r.name);
    std::printf("\n");
    for (int a = 0; a < kRecipeCount; ++a) {
        std::printf("%10s", kRecipes[a].name);
        for (int b = 0; b < kRecipeCount; ++b) {
            std::string apart;
            for (int i = 0; i < kFeatureCount && a != b; ++i) {
                auto range = [&](int c) {
                    double lo = 1e300, hi = -1e300;
                    for (const auto& f : all[c])
                        lo = std::min(lo, featureValue(f, i)), hi = std::max(hi, featureValue(f, i));
                    return std::pair(lo, hi);
                };
                auto [la, ha] = range(a);
                auto [lb, hb] = range(b);
                if (ha < lb || hb < la) apart += "lpacfm"[i];
            }
            std::printf(" %9s", a == b ? "-" : apart.empty() ? "NONE" : apart.c_str());
        }
        std::printf("\n");
    }
    return 0;
}
