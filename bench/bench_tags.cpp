// Times how a chunk's attribute tags are sorted into distinct names without
// regard to case, at growing numbers of distinct tags: the time per tag must
// stay flat (see bench/README.md, "Distinct tags").
#include "cadlink/OrbTagList.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("%10s %12s %14s %12s\n", "tags", "ms", "ns per tag", "compared");
    for (const int distinct : {20000, 40000, 80000, 160000}) {
        // Every tag twice, the second time in lower case, as damaged or
        // hand-made drawings carry them.
        QStringList names;
        names.reserve(2 * distinct);
        for (int i = 0; i < distinct; ++i) names << QStringLiteral("ATRYBUT_%1").arg(i, 6, 10, QLatin1Char('0'));
        for (int i = 0; i < distinct; ++i) names << QStringLiteral("atrybut_%1").arg(i, 6, 10, QLatin1Char('0'));
        qint64 compared = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::vector<int> first = vantora::FirstOfSameName(names, &compared);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (first.size() != size_t(names.size()) || first.back() != distinct - 1) {
            std::fprintf(stderr, "wrong result at %d tags\n", distinct);
            return 1;
        }
        std::printf("%10d %12.1f %14.1f %12lld\n", 2 * distinct, ms, ms * 1e6 / (2.0 * distinct),
                    static_cast<long long>(compared));
    }
    return 0;
}
