// What a hand-kept settings file of many megabytes costs: reading it at start, and one change. The file
// lives in a temporary folder (TMPDIR: put it on the disk to count the disk's part of a save).
#include "IniSettingsStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Our keys first, as a file we wrote, then other sections of hand-kept keys up to `megabytes`.
QString settingsFile(const QTemporaryDir& folder, int megabytes)
{
    const QString path = folder.filePath(QStringLiteral("Tumblefur.conf"));
    QByteArray bytes("[General]\ndesktopPetPosition=0.3\npetNickname=Mochi\neconomical=false\n");
    bytes.reserve(qsizetype(megabytes) << 20);
    for (int section = 0; bytes.size() < (qsizetype(megabytes) << 20); ++section) {
        bytes += "[Section" + QByteArray::number(section) + "]\n";
        for (int key = 0; key < 1000; ++key)
            bytes += "key" + QByteArray::number(key) + "=a hand-kept value " + QByteArray::number(key) + '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void BM_ReadAtStart(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString path = settingsFile(folder, int(state.range(0)));
    for (auto _ : state) {
        const IniSettingsStore store(path);
        benchmark::DoNotOptimize(store.readText("petNickname"));
    }
    state.SetLabel(std::to_string(state.range(0)) + " MB");
}
BENCHMARK(BM_ReadAtStart)->Arg(1)->Arg(3)->Arg(16)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_OneChange(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString path = settingsFile(folder, int(state.range(0)));
    IniSettingsStore store(path);
    double position = 0.0;
    for (auto _ : state) {
        position += 0.001;
        benchmark::DoNotOptimize(store.writeDouble("desktopPetPosition", position));
    }
    state.SetLabel(std::to_string(state.range(0)) + " MB");
}
BENCHMARK(BM_OneChange)->Arg(1)->Arg(3)->Arg(16)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
