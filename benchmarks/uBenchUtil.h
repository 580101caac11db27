/*
 * Times a piece of work and prints its figures. Measure runs a callable a given number of times
 * and returns each run's milliseconds, sorted. Percentile picks the nearest-rank value from such a
 * sorted list. Report prints the median and p95 of a measurement beside a reference median, their
 * ratio and whether the median meets a goal. Percentile expects sorted input, and Measure already
 * sorts what it returns.
 */
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

// Milliseconds of each run, sorted.
using TSamples = std::vector<double>;

inline TSamples Measure(int runs, const std::function<void()>& work) {
    TSamples samples;
    samples.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Nanoseconds divided by 1e6 keep sub-millisecond resolution.
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

inline double Percentile(const TSamples& sorted, double p) {
    // An empty list gives 0.
    if (sorted.empty())
        return 0;
    // Rounds to the nearest rank. For 200 samples, p = 0.95 gives 0.95 × 199 + 0.5 = 189.55, so
    // index 189. p = 0.5 gives index 100.
    const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

// Prints the median and p95 of a measurement beside its reference and the goal, as one line.
inline void Report(const QString& name, const TSamples& measured, const TSamples& reference, double goalMs) {
    // The goal is judged on the median alone. p95 is printed for reference.
    const double median = Percentile(measured, 0.5);
    const double refMedian = Percentile(reference, 0.5);
    // The ratio is shown as 0 when the reference median is 0.
    QTextStream(stdout) << name << ": median " << QString::number(median, 'f', 3) << " ms, p95 "
                        << QString::number(Percentile(measured, 0.95), 'f', 3) << " ms; reference median "
                        << QString::number(refMedian, 'f', 3) << " ms; ratio "
                        << QString::number(refMedian > 0 ? median / refMedian : 0, 'f', 1) << "; goal <= " << goalMs
                        << " ms: " << (median <= goalMs ? "met" : "NOT MET") << "\n";
}
