// Every registered list and card opened on a new database, with every right, in a main area of
// 1280x800: no column header, label or message may show a bare column name (VTA_CLI_ID), and
// no label's text may be cut by its widget. Each tab page is looked at as a person opens it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "customers/Ventanas_Clientes.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/app/Ventanas_Aplicacion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Marco.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "products/Productos_Rutinas.h"
#include "products/Tarifas.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Ventanas_Compras.h"
#include "results/Ventanas_Resultados.h"
#include "sales/Ventanas_Ventas.h"
#include "products/Productos.h"
#include "frame/data/Rutines.h"
#include "tests/support/SesionPrueba.h"
#include "sales/core/Servicios.h"

namespace {

// A word written as a column is named in the schema: capitals and digits joined by underscores.
const QRegularExpression kColumna(QStringLiteral("\\b[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+\\b"));

QString TextoPlano(const QString& texto) {
  if (!Qt::mightBeRichText(texto)) return texto;
  QTextDocument d;
  d.setHtml(texto);
  return d.toPlainText();
}

// Answers every question No (Cancelar) and every dialog Rejected, keeping what they said.
class TRespondedorBarrido : public TRespondedor {
 public:
  TRespondedorBarrido() : anterior_(RespondedorActual()) { InstalarRespondedor(this); }
  ~TRespondedorBarrido() override { InstalarRespondedor(anterior_); }
  Respuesta Responder(TipoMensaje tipo, const QString& texto) override {
    textos << texto;
    return tipo == TipoMensaje::ConfirmarCancelar ? Respuesta::Cancelar : Respuesta::No;
  }
  int Dialogo(QDialog* dialogo) override {
    // Looked at as it would be shown, then closed as a person who changed their mind.
    dialogo->show();
    QApplication::processEvents();
    if (AlDialogo) AlDialogo(dialogo);
    dialogo->hide();
    return QDialog::Rejected;
  }
  QStringList textos;
  std::function<void(QDialog*)> AlDialogo;

 private:
  TRespondedor* anterior_;
};

class Rotulos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored layouts of this run only, never the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.Iniciar());
    principal_.resize(1280, 800);
    auto* capas = new QVBoxLayout(&principal_);
    capas->setContentsMargins(0, 0, 0, 0);
    area_ = new QMdiArea(&principal_);
    capas->addWidget(area_);
    principal_.show();
    EstablecerVentanaPrincipal(&principal_, area_);
    CrearModuloTarifas(&modulos_);
    CrearModuloProductosRutinas(&modulos_);
    CrearModuloTemporal(&modulos_);
    VaciarAperturas();
    RegistrarVentanasMarco();
    RegistrarVentanasAplicacion();
    RegistrarVentanasClientes();
    RegistrarVentanasProductos();
    RegistrarVentanasResultados();
    RegistrarVentanasVentas();
    RegistrarVentanasCompras();
    RegistrarVentanasMarketing();
  }
  void TearDown() override {
    Cerrar();
    VaciarAperturas();
    Servicios() = TServicios{};
    EstablecerVentanaPrincipal(nullptr, nullptr);
  }

  QList<QWidget*> Ventanas() const {
    QList<QWidget*> v;
    for (QMdiSubWindow* sub : area_->subWindowList())
      if (sub->widget() && sub->isVisible()) v << sub->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &principal_ && w->isVisible() && !w->inherits("QMenu") && !w->inherits("QComboBoxPrivateContainer"))
        v << w;
    return v;
  }

  void Cerrar() {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : Ventanas()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      else if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
      else w->close();
    }
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // What the window shows on the page in front, then on each other page of its tabs.
  void Revisar(QWidget* ventana, const QString& nombre, QStringList& faltas) {
    QSet<QString> vistas;
    auto revisarPagina = [&] {
      QApplication::processEvents();
      for (QHeaderView* h : ventana->findChildren<QHeaderView*>()) {
        if (!h->isVisible()) continue;
        for (int i = 0; i < h->count(); ++i) {
          if (h->isSectionHidden(i)) continue;
          const QString t = h->model() ? h->model()->headerData(i, h->orientation()).toString() : QString();
          if (t.contains(kColumna)) vistas << QStringLiteral("%1: columna '%2'").arg(nombre, t);
        }
      }
      for (QLabel* l : ventana->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty()) continue;
        const QString t = TextoPlano(l->text());
        if (t.contains(kColumna)) vistas << QStringLiteral("%1: rótulo '%2' (%3)").arg(nombre, t, l->objectName());
        if (l->wordWrap() || Qt::mightBeRichText(l->text())) continue;
        const QSize necesita = l->sizeHint();
        if (necesita.width() > l->width() + 1 || necesita.height() > l->height() + 1)
          vistas << QStringLiteral("%1: rótulo cortado '%2' (%3: necesita %4x%5, tiene %6x%7)")
                        .arg(nombre, t, l->objectName())
                        .arg(necesita.width())
                        .arg(necesita.height())
                        .arg(l->width())
                        .arg(l->height());
      }
    };
    revisarPagina();
    for (QTabWidget* tabs : ventana->findChildren<QTabWidget*>()) {
      if (!tabs->isVisible()) continue;
      const int antes = tabs->currentIndex();
      for (int i = 0; i < tabs->count(); ++i) {
        if (i == antes || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
        tabs->setCurrentIndex(i);
        revisarPagina();
      }
      if (tabs) tabs->setCurrentIndex(antes);
    }
    for (const QString& v : vistas) faltas << v;
  }

  void RevisarMensajes(const QString& nombre, QStringList& faltas) {
    for (const QString& t : r_.textos)
      if (t.contains(kColumna)) faltas << QStringLiteral("%1: mensaje '%2'").arg(nombre, t);
    r_.textos.clear();
  }

  QTemporaryDir ajustes_;
  TSesionPrueba s;
  QWidget principal_;
  QMdiArea* area_ = nullptr;
  QObject modulos_;
  TRespondedorBarrido r_;
};

// Actions that are no window of the program: they reach out of it.
const QSet<QString> kNoVentanas = {
    QStringLiteral("actUtiles_ServicioTecnico"),  // starts the remote-support server
    QStringLiteral("actAyuda_VerNoticias"),       // asks the news server
};

TEST_F(Rotulos, EveryListAndCardShowsCaptionsThatFit) {
  QStringList faltas;
  QString actual;
  r_.AlDialogo = [&](QDialog* d) { Revisar(d, actual + QStringLiteral(" / ") + d->windowTitle(), faltas); };
  const QStringList acciones = AperturasRegistradas();
  const QStringList fichas = FichasRegistradas();
  ASSERT_GT(acciones.size(), 40);
  ASSERT_GT(fichas.size(), 20);
  for (const QString& a : acciones) {
    if (kNoVentanas.contains(a)) continue;
    actual = a;
    AbrirVentana(a);
    RevisarMensajes(a, faltas);
    for (QWidget* w : Ventanas()) Revisar(w, a + QStringLiteral(" / ") + w->windowTitle(), faltas);
    RevisarMensajes(a, faltas);
    Cerrar();
  }
  for (const QString& f : fichas) {
    actual = f;
    TAperturaFicha apertura;
    AbrirFicha(f, apertura);
    RevisarMensajes(f, faltas);
    for (QWidget* w : Ventanas()) Revisar(w, f + QStringLiteral(" / ") + w->windowTitle(), faltas);
    RevisarMensajes(f, faltas);
    Cerrar();
  }
  // Windows whose opener asks a question first: a new sale and a new quotation of each kind, a
  // new product of each group.
  std::vector<std::pair<QString, std::function<void()>>> otras;
  for (int tipo : {1, 2, 4}) {
    otras.emplace_back(QStringLiteral("Venta %1").arg(tipo), [tipo] {
      Ventas::Servicios().CreateVenta(nullptr, tipo, QVariant(-1), nullptr, nullptr, -1, -1);
    });
    otras.emplace_back(QStringLiteral("Presupuesto %1").arg(tipo), [tipo] {
      Ventas::Servicios().CreatePresupuesto(nullptr, tipo, QVariant(-1), nullptr, nullptr, -1, -1);
    });
  }
  for (int grupo = 1; grupo <= 5; ++grupo)
    otras.emplace_back(QStringLiteral("Producto %1").arg(grupo), [grupo] { TfrmProductos::AperturaGrupo(grupo)({}); });
  for (const auto& [nombre, abrir] : otras) {
    actual = nombre;
    EjecutarProtegido(abrir);
    RevisarMensajes(nombre, faltas);
    for (QWidget* w : Ventanas()) Revisar(w, nombre + QStringLiteral(" / ") + w->windowTitle(), faltas);
    RevisarMensajes(nombre, faltas);
    Cerrar();
  }
  faltas.removeDuplicates();
  EXPECT_TRUE(faltas.isEmpty()) << faltas.size() << " faltas:\n" << faltas.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
