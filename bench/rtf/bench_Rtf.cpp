// Reading RTF into a shown editor against reading it into a bare document, for a long letter
// with photos, one paragraph with a thousand format changes and long lists: the editor must
// not lay the text out again after every insertion. The 2,000-item list against the 1,000-item
// one shows whether the cost per item stays flat.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "rtf/Rtf.h"

namespace {

// About 1.6 MB: ten photos (noisy JPEGs, as photos compress) between paragraphs of text.
QByteArray CartaConFotos() {
  QByteArray r = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";
  QRandomGenerator azar(7);
  for (int i = 0; i < 10; ++i) {
    QImage foto(420, 320, QImage::Format_RGB32);
    for (int y = 0; y < foto.height(); ++y)
      for (int x = 0; x < foto.width(); ++x) foto.setPixel(x, y, azar.generate() | 0xFF000000);
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    foto.save(&b, "JPG", 75);
    for (int p = 0; p < 5; ++p)
      r += "\\pard\\qj Estimado cliente: le recordamos que su revisi\\'f3n anual est\\'e1 pr\\'f3xima; "
           "{\\b ll\\'e1menos} para pedir cita.\\par\n";
    r += "\\pard\\qc{\\pict\\jpegblip\\picwgoal5400\\pichgoal4050\n" + jpeg.toHex() + "}\\par\n";
  }
  return r + "}";
}

// About 26 KB: one paragraph whose format changes a thousand times.
QByteArray MilFormatos() {
  QByteArray r = "{\\rtf1\\ansi\\pard ";
  for (int i = 0; i < 1000; ++i) r += (i % 2 ? "{\\b negrita} " : "{\\i cursiva} ") + QByteArray("texto corriente ");
  return r + "\\par}";
}

// A numbered list as word processors write it.
QByteArray Lista(int elementos) {
  QByteArray r =
      "{\\rtf1\\ansi{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";
  for (int i = 1; i <= elementos; ++i)
    r += "\\pard\\ls1\\ilvl0\\fi-360\\li720{\\listtext " + QByteArray::number(i) + ".\\tab}Cl\\'e1usula n\\'famero " +
         QByteArray::number(i) + "\\par\n";
  return r + "}";
}

void EnDocumento(benchmark::State& state, QByteArray rtf) {
  for (auto _ : state) {
    QTextDocument doc;
    Rtf::Leer(rtf, doc);
  }
}

// The same reading into a bare document that is then laid out once at the editor's width: what
// showing the text costs at the least, whoever reads it.
void EnDocumentoMaquetado(benchmark::State& state, QByteArray rtf) {
  for (auto _ : state) {
    QTextDocument doc;
    Rtf::Leer(rtf, doc);
    doc.setTextWidth(780);
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
  }
}

void EnEditorVisible(benchmark::State& state, QByteArray rtf) {
  QTextEdit editor;
  // As the editor frame and the backup reminder set it: a scroll bar that appears half way
  // would narrow the page and lay the whole text out a second time.
  editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor.resize(800, 600);
  editor.show();
  QApplication::processEvents();
  for (auto _ : state) {
    Rtf::Leer(rtf, *editor.document());
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const std::pair<const char*, QByteArray> textos[] = {
      {"Carta", CartaConFotos()}, {"Formatos", MilFormatos()}, {"Lista1000", Lista(1000)}, {"Lista2000", Lista(2000)}};
  for (const auto& [nombre, rtf] : textos) {
    std::printf("%s: %lld bytes\n", nombre, static_cast<long long>(rtf.size()));
    benchmark::RegisterBenchmark((std::string("Documento_") + nombre).c_str(), EnDocumento, rtf)
        ->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Maquetado_") + nombre).c_str(), EnDocumentoMaquetado, rtf)
        ->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Editor_") + nombre).c_str(), EnEditorVisible, rtf)
        ->Iterations(5)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  ImprimirRatio("shown editor / bare document, 1.6 MB letter with 10 photos", rep.Ratio("Editor_Carta", "Documento_Carta"), 1.5);
  ImprimirRatio("shown editor / bare document, 1,000 format changes in one paragraph",
                rep.Ratio("Editor_Formatos", "Documento_Formatos"), 1.5);
  ImprimirRatio("shown editor / bare document, 2,000-item list", rep.Ratio("Editor_Lista2000", "Documento_Lista2000"), 1.5);
  // Against a bare document laid out once: what the shown editor adds beyond laying the text out.
  ImprimirRatio("shown editor / bare document laid out once, 1.6 MB letter",
                rep.Ratio("Editor_Carta", "Maquetado_Carta"), 1.5);
  ImprimirRatio("shown editor / bare document laid out once, 1,000 format changes",
                rep.Ratio("Editor_Formatos", "Maquetado_Formatos"), 1.5);
  ImprimirRatio("shown editor / bare document laid out once, 2,000-item list",
                rep.Ratio("Editor_Lista2000", "Maquetado_Lista2000"), 1.5);
  // Time per item at 2,000 against at 1,000: about 1 when the cost per item is flat.
  ImprimirRatio("shown editor per list item, 2,000 / 1,000", rep.Ratio("Editor_Lista2000", "Editor_Lista1000") / 2, 1.5);
  return 0;
}
