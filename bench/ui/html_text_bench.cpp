// Cutting 100 KB of link text into tokens (HtmlTextModel::Parse, which has
// to stay under 10 ms), and the whole model filled from it, paragraph breaks
// included. The reference is a bare split of the same text at its spaces
// into views, without the link search and without token objects; the ratio
// shows what those cost.
#include "bench/support/comparison.h"
#include "ui/models/html_text_model.h"

#include <QGuiApplication>
#include <QStringView>

#include <benchmark/benchmark.h>

namespace {

using ZolvaInstaller::InstallClient::UI::HtmlTextModel;

// About `bytes` of UTF-16 text: sentences of plain words with a link every
// few words and a line break after every few sentences.
QString LinkText(qsizetype bytes)
{
    QString text;
    for (int sentence = 0; text.size() * 2 < bytes; ++sentence) {
        text += QString("Read the notes of release %1 and <a href=\"https://docs.example/%1\">the guide for "
                        "part %1</a> before you  install it. ")
                    .arg(sentence);
        if (sentence % 4 == 3) {
            text += "<br>";
        }
    }
    return text;
}

const QString& Text()
{
    static const QString text = LinkText(100 * 1024);
    return text;
}

void BM_Parse100KB(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(HtmlTextModel::Parse(Text()));
    }
    state.SetBytesProcessed(state.iterations() * Text().size() * 2);
    state.counters["tokens"] = static_cast<double>(HtmlTextModel::Parse(Text()).size());
}
BENCHMARK(BM_Parse100KB)->Unit(benchmark::kMillisecond);

void BM_Initialize100KB(benchmark::State& state)
{
    HtmlTextModel model;
    for (auto _ : state) {
        model.Initialize(Text());
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * Text().size() * 2);
    state.counters["paragraphs"] = model.rowCount();
}
BENCHMARK(BM_Initialize100KB)->Unit(benchmark::kMillisecond);

void BM_BareSplit100KB(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(QStringView(Text()).split(u' ', Qt::SkipEmptyParts));
    }
    state.SetBytesProcessed(state.iterations() * Text().size() * 2);
}
BENCHMARK(BM_BareSplit100KB)->Unit(benchmark::kMillisecond);

const bool application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_ui_models";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return true;
}();

} // namespace

ZOLVA_COMPARE("BM_Parse100KB", "BM_BareSplit100KB", 0);
ZOLVA_COMPARE("BM_Initialize100KB", "BM_BareSplit100KB", 0);
