#pragma once
// What the glasses and contact-lens assistants share: small reads and writes on the sale's
// cloned cursors, the controls both build alike, the customer and examination header, the
// passing of a chosen product to the sale, and the snapshot that "No" at the end puts back.
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

#include "frame/data/Rutines.h"
#include "frame/forms/Ficha.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TClientDataSet;
class TDataSource;
class TfrmVentas;
struct TFiltroElegirProducto;

namespace Asistente {

// The assistant T over the sale, shown and prepared; null when the owner's rights refuse it.
// One whose preparation throws goes without a question. T befriends this.
template <class T>
T* Crear(TfrmVentas* venta, qint64 id) {
  if (!venta) return nullptr;
  TRelojEspera reloj;
  T* a = TfrmFicha::Create<T>(venta);
  if (!a) return nullptr;
  try {
    a->Preparar(venta, id);
  } catch (...) {
    a->terminado_ = true;
    a->deleteLater();
    throw;
  }
  return a;
}

// A column of the current row; null when there is none.
QVariant V(const TClientDataSet* ds, const char* campo);
bool HayFila(const TClientDataSet* ds);
void Poner(TClientDataSet* ds, const char* campo, const QVariant& v);
// A column of a read-only query's current row by name; null when the query or the column is not there.
QVariant Valor(const TClientDataSet* qry, const QString& columna);

// --- controls --------------------------------------------------------------------------------
QToolButton* Boton(QWidget* padre, const QString& nombre, const QString& texto);
QLineEdit* Figura(QWidget* padre, const char* nombre);
// A click on `b` runs `f`, and what it throws is shown.
void Conectar(QToolButton* b, std::function<void()> f);
// A double click, or Enter while the edit is empty, opens a search.
void AlBuscar(QWidget* w, std::function<void()> buscar);
// The edit shows `campo` signed ("+ 1,25") while it is not being edited, the plain number while it has the focus.
void MostrarDioptrias(QLineEdit* e, TDataSource* ds, const char* campo);
// "Cliente" and the read-only customer name (txtClient) in `fila`; a search chooses another.
QLineEdit* CajaCliente(QWidget* padre, QHBoxLayout* fila, std::function<void()> elegir);
// The examination's group box (grpOptometria) with one label an eye.
QGroupBox* GrupoOptometria(QWidget* padre, QLabel*& od, QLabel*& oi);

// --- lists and pickers -----------------------------------------------------------------------
// A lookup list of the data module cloned with its own filter.
void Clonar(TClientDataSet* destino, const char* lista, const QString& filtro);
// The picker over `lista`; the row chosen goes into `campo` of `ds`, nothing when none is.
void ElegirDeLista(QWidget* padre, const QString& titulo, TClientDataSet* lista, TClientDataSet* ds, const char* campo);
// The visible brands of the line's supplier in `grupo`, of its category when it has one.
QString FiltroMarcas(const TClientDataSet* linea, int grupo);
// The products' picker; `elegido` runs only while `asistente` lives. Nothing without the picker.
void ElegirProducto(QWidget* asistente, const TFiltroElegirProducto& filtro, std::function<void(qint64)> elegido);

// --- the sale --------------------------------------------------------------------------------
qint64 NuevaClave(const TClientDataSet* venta, const char* procedimiento);
// The assistant's rows are nested rows of the sale: the sale is put in edition before they change.
void VentaEnEdicion(TClientDataSet* venta);
void AnidarEnVenta(std::initializer_list<TClientDataSet*> cursores, TClientDataSet* venta);
// The columns every assistant line starts with; `columnaPedido` ties it to its pair or order and
// `columnaPrecio` is the price the assistant types.
void InicializarLinea(TClientDataSet& linea, const TClientDataSet* venta, const char* columnaPedido, qint64 pedido,
                      const char* columnaPrecio);
// The product added to the sale, in edition and tied to its pair or order; null when the sale refuses it.
TClientDataSet* PasarLinea(TfrmVentas* venta, qint64 idProducto, int unidades, const char* columnaPedido, qint64 pedido);
// Posts the lines; a pair or order left without lines goes.
void GuardarPedido(TClientDataSet* pedido, std::initializer_list<TClientDataSet*> lineas);
// 0 first, 1 previous, 2 next, 3 last; false when there is none.
bool Mover(TClientDataSet* pedido, int como);

// --- customer and examination ----------------------------------------------------------------
// The customers' picker: the sale takes the one chosen, `txtCliente` shows it, then `despues` runs.
void ElegirCliente(QWidget* asistente, TClientDataSet* venta, TClientDataSet* qryCliente, QLineEdit* txtCliente,
                   std::function<void()> despues);
// The sale takes the customer's latest optometry.
void AsignarUltimaOptometria(TClientDataSet* venta);
// Reads the sale's optometry into `qry` and shows it; `ejeVacio` shows an axis not given as nothing.
void MostrarOptometria(TClientDataSet* qry, const TClientDataSet* venta, QGroupBox* grp, QLabel* od, QLabel* oi,
                       bool ejeVacio);

// --- opening and closing ---------------------------------------------------------------------
void MinimizarVenta(TfrmVentas* venta);
void MostrarVenta(TfrmVentas* venta);
// Back to the sale: its concept (the lines' when the assistant leaves none), discount and totals.
void DevolverAVenta(TfrmVentas* venta, const std::optional<QString>& concepto);

enum class TCierre { SinCambios, Guardar, Descartar, Seguir };
// What closing does: without changes nothing is asked; with `preguntar` the person chooses.
TCierre Cierre(bool editando, bool preguntar);

// The sale's rows as the assistant found them, by key, and the header columns it may change.
class TFotoVenta {
 public:
  struct TCursor {
    TClientDataSet* cursor;
    QString clave;
    bool sinFiltro = false;  // read whole before it is put back
  };
  // Cursors children first.
  void Tomar(std::vector<TCursor> cursores, TClientDataSet* venta, std::vector<const char*> cabecera);
  // Rows added go, rows changed get their values back, rows deleted come back (parents first).
  void Restaurar();

 private:
  struct TFilas {
    TCursor c;
    std::map<qint64, std::vector<QVariant>> filas;
  };
  std::vector<TFilas> fotos_;
  TClientDataSet* venta_ = nullptr;
  std::vector<const char*> cabecera_;
  std::vector<QVariant> cabeceraAlAbrir_;
};

// "No" at the end: what the assistant is editing is cancelled and the sale gets back what it had.
void Descartar(std::initializer_list<TClientDataSet*> editados, TFotoVenta& foto, TfrmVentas* venta);

}  // namespace Asistente
