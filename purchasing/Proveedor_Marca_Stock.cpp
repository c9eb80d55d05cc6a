/*
 * Keeps one lens brand's stock grid for the current shop, on top of the grid and selection
 * machinery of TfrmStock_Lentes. LeerCeldas fills the cells from the server, clicks and the two
 * whole-range buttons change them through PonerValor, and ActualitzarCella writes a cell back with
 * one procedure call. The pressed selection decides what a click means: availability changes just
 * while "Disponibilidad" is pressed. Cards are built through CreateMarca, which can return
 * nullptr.
 */
#include "purchasing/Proveedor_Marca_Stock.h"

#include <QHBoxLayout>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

using namespace StockLentes;

namespace {

// An absent value becomes a null variant, so the server gets NULL and not 0. A fraction is cut
// off: 2.75 goes as 2.
QVariant Entero(const std::optional<Money>& v) { return v ? QVariant(qint64(v->ToDouble())) : QVariant(); }

}  // namespace

TfrmProveedor_Marca_Stock::TfrmProveedor_Marca_Stock(QWidget* owner, qint64 marca) : TfrmStock_Lentes(owner, marca) {
  setObjectName(QStringLiteral("frmProveedor_Marca_Stock"));
  setWindowTitle(_("Lentes en Stock"));
  TituloFicha = windowTitle();
  AnadirSeleccion("btnStockMinimo", _("Stock Mínimo"), TAtributoStock::StockMinimo, _("Stock Mínimo"), true);
  AnadirSeleccion("btnDisponibilidad", _("Disponibilidad"), TAtributoStock::Disponibilidad, _("Disponibilidad"), false);
  auto* b = new QHBoxLayout;
  // Inserting at count() - 1 puts the buttons before the last item of the row: with four items
  // they take index 3.
  filaAcciones->insertLayout(filaAcciones->count() - 1, b);
  auto boton = [this, b](const char* nombre, const QString& texto, int valor) {
    auto* t = new QToolButton(Cuerpo());
    t->setObjectName(QString::fromLatin1(nombre));
    t->setText(texto);
    // Hidden from the start; SeleccioCanviada shows the pair once "Disponibilidad" is pressed.
    t->hide();
    b->addWidget(t);
    connect(t, &QToolButton::clicked, this, [this, t, valor] {
      if (!t->isEnabled()) return;
      try {
        CambiarDisponibilidad_Tabla(valor);
      } catch (const std::exception& e) {
        // Qt does not support exceptions that leave a slot, so they are shown here.
        MostrarExcepcion(e);
      }
    });
    return t;
  };
  btnActivarTodo = boton("btnActivarTodo", _("Activar Todo"), 1);
  btnDesactivarTodo = boton("btnDesactivarTodo", _("Desactivar Todo"), 0);
  connect(gridStock, &QTableView::clicked, this, [this](const QModelIndex& i) {
    try {
      // The view has one column more on the left than the matrix: view column 3 is matrix column
      // 2, and column 0 gives -1, which CambiarDisponibilidad rejects.
      CambiarDisponibilidad(Modelo->FilaMatriz(i.row()), i.column() - 1);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
}

TfrmProveedor_Marca_Stock* TfrmProveedor_Marca_Stock::CreateMarca(QWidget* owner, qint64 marcaId) {
  auto* f = TfrmFicha::CreateCompletoCon<TfrmProveedor_Marca_Stock>(owner, marcaId, nullptr, nullptr, nullptr, marcaId);
  if (!f->RangoMostrable()) {
    // The card is already built when the range turns out not to be showable, so it is discarded
    // before returning nullptr.
    f->Descartar();
    return nullptr;
  }
  // setChecked emits no clicked signal, so CanviarSeleccio is called by hand once the button is
  // down.
  for (const TSeleccion& s : f->Selecciones)
    if (s.atributo == TAtributoStock::Disponibilidad) s.boton->setChecked(true);
  f->CanviarSeleccio();
  return f;
}

void TfrmProveedor_Marca_Stock::SeleccioCanviada() {
  const TSeleccion* s = Seleccion();
  const bool disp = s && s->atributo == TAtributoStock::Disponibilidad;
  btnActivarTodo->setVisible(disp);
  btnDesactivarTodo->setVisible(disp);
  // Visibility follows the selection alone; without the right to modify the buttons show but stay
  // disabled.
  btnActivarTodo->setEnabled(disp && Derechos.Modificar);
  btnDesactivarTodo->setEnabled(disp && Derechos.Modificar);
}

void TfrmProveedor_Marca_Stock::CambiarDisponibilidad(int fila, int columna) {
  const TSeleccion* s = Seleccion();
  if (!s || s->atributo != TAtributoStock::Disponibilidad || !Derechos.Modificar) return;
  // Negative indexes must go before the casts to size_t below, which would turn -1 into a huge
  // index.
  if (fila < 0 || columna < 0 || columna >= Matriz.Columnas()) return;
  if (!DinsDeLimits(Matriz.Esferas()[size_t(fila)], Matriz.Cilindros()[size_t(columna)])) return;
  PonerValor(fila, columna, Money::FromLargeInt(Matriz.Celda(fila, columna).Disponible() ? 0 : 1));
}

// Checks neither the selection nor the right itself: it relies on its buttons being shown and
// enabled when both hold.
void TfrmProveedor_Marca_Stock::CambiarDisponibilidad_Tabla(int valor) {
  TRelojEspera espera;
  for (int f = 0; f < Matriz.Filas(); ++f)
    for (int c = 0; c < Matriz.Columnas(); ++c)
      if (DinsDeLimits(Matriz.Esferas()[size_t(f)], Matriz.Cilindros()[size_t(c)]))
        PonerValor(f, c, Money::FromLargeInt(valor));
}

void TfrmProveedor_Marca_Stock::LeerCeldas(bool traspuesta) {
  QSqlQuery q(QSqlDatabase::database(Conexion()));
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("SELECT * FROM MAR_Cris_Stock(?, ?, ?)"))) throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(MarcaId);
  q.addBindValue(IdOptica);
  q.addBindValue(traspuesta ? 1 : 0);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  while (q.next()) CargarFila(q);
}

void TfrmProveedor_Marca_Stock::ActualitzarCella(const QString&, int esfera, int cilindro, TCeldaStock& celda) {
  const bool traspuesta = btnTrasponer->isChecked();
  QSqlQuery& q =
      Sentencia(QStringLiteral("EXECUTE PROCEDURE MAR_Cris_Stock_Actualizar(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  const auto stock = celda[TAtributoStock::Stock];
  const auto leido = celda.leido[size_t(TAtributoStock::Stock)];
  // The difference typed, with an absent value counted as 0: read 5 and typed 8 gives 3, typed 3
  // gives -2.
  const Money correccion = stock.value_or(Money()) - leido.value_or(Money());
  // Binding is by position, so the order must match the procedure's fifteen parameters;
  // EnlazarProducto and EnlazarPrecios supply those not bound here.
  q.addBindValue(traspuesta ? 1 : 0);
  q.addBindValue(IdOptica);
  q.addBindValue(MarcaId);
  q.addBindValue(Dioptrias(esfera).ToPlainString());
  q.addBindValue(Dioptrias(cilindro).ToPlainString());
  q.addBindValue(celda.Disponible() ? 1 : 0);
  // The base part: the product and its prices.
  EnlazarProducto(q, celda);
  EnlazarPrecios(q, celda);
  q.addBindValue(Entero(celda[TAtributoStock::StockMinimo]));
  q.addBindValue(Entero(stock));
  q.addBindValue(qint64(correccion.ToDouble()));
  // The name of a product made here: the lens in the brand's own notation.
  const int esfGuardada = traspuesta ? esfera + cilindro : esfera, cilGuardado = traspuesta ? -cilindro : cilindro;
  // A name goes just for a cell without a product. In a transposed grid it is turned back first:
  // sphere 4 with cylinder 2 is named as 6 with -2.
  q.addBindValue(celda.prd.isNull() ? QVariant(NombreLente(esfGuardada, cilGuardado)) : QVariant());
  q.addBindValue(IdEmpleado > 0 ? QVariant(IdEmpleado) : QVariant());
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // The key returned is kept in the cell, so the next write of this cell sends no name.
  if (q.next() && !q.value(0).isNull()) celda.prd = q.value(0);
}
