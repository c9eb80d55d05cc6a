#pragma once
// What the customer card and the corporate-customer card do alike: their lists' captions and
// column order, the marks on their pages, the buttons of their quotations, sales and invoices
// (opened, deleted and copied under the rights of the customer list's sub-actions), and their
// attached documents (added from a file or a drop, opened with the desktop's program).
// Each operation asks and refuses with its own messages; the server's failures are thrown.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMimeData;
class QObject;
class QPushButton;
class QTabWidget;
class QWidget;
class TClientDataSet;
class TGridDatos;

namespace DocumentosCliente {

// The sub-actions of the customer list whose rights the lists' buttons take.
extern const QString kVentas;        // "actClientes_Gestion#Ventas"
extern const QString kPresupuestos;  // "actClientes_Gestion#Presupuestos"
extern const QString kFacturas;      // "actClientes_Gestion#Facturas"

// The current row's key of a list; 0 when the list is closed or empty.
qint64 ClaveActual(TClientDataSet* ds, const char* campo);

// The current sale of `ventas` (ID, VTA_CERRADA, VTA_FAC_NUMERO): the delete right checked with
// its message, a closed or invoiced sale refused, the question, then deleted. True when deleted.
bool EliminarVenta(const QString& conexion, TClientDataSet* ventas);
// The current quotation (ID), after the question, through VTA_Borrar. True when deleted.
bool EliminarPresupuesto(const QString& conexion, TClientDataSet* presupuestos);
// A copy of the current quotation or sale (ID) through VTA_Duplicar, after the question: its key.
std::optional<qint64> DuplicarVenta(const QString& conexion, TClientDataSet* lista, bool presupuesto);
// The current invoice (FAC_ID, FAC_CERRADA, FAC_NUMERO): the delete right checked, a closed one
// refused, the question (a numbered invoice warns of the gap), then deleted. True when deleted.
bool EliminarFactura(const QString& conexion, TClientDataSet* facturas);
// A copy or a credit note of the current invoice (FAC_Duplicar, FAC_Abonar) after the question
// (`preguntaAbono` for the credit note, each card words it): its key.
std::optional<qint64> DuplicarFactura(const QString& conexion, TClientDataSet* facturas, bool abono,
                                      const QString& preguntaAbono);

// An attached document opened by the desktop's program for its kind, after a confirmation; the
// file is never run. It is written to a folder only this user reads and removed afterwards. The
// file's new bytes when the user changed it there; nothing otherwise (or when it was not opened).
std::optional<QByteArray> AbrirDocumentoAdjunto(const QString& nombre, const QByteArray& bytes);

// --- the cards' lists and pages ----------------------------------------------------------------

// A list's columns: field and caption (translated when shown), in the order they show.
using TEtiquetas = std::vector<std::pair<const char*, const char*>>;
// Every field hidden but those named, which show with their captions; nothing while closed.
void Etiquetas(TClientDataSet* ds, const TEtiquetas& etiquetas);
// The columns read in the order of their captions whatever order the query or the lookups
// gave the fields; reattaching a dataset or grouping rebuilds the header, so this runs last.
void OrdenarColumnas(TGridDatos* g, const TEtiquetas& etiquetas);
// The attached documents' list: the name and the remarks.
const TEtiquetas& ColumnasDocumentos();

// The page with that caption; nullptr when there is none.
QWidget* Pagina(const QTabWidget* paginas, const QString& titulo);
// A page's caption in red while it holds something, in the window's text colour otherwise.
void MarcarPagina(QTabWidget* paginas, const QString& titulo, bool marcada);

// A list's edit button, and the double click on its grid while that button is enabled, run
// `abrir`; what it throws is shown.
void ConectarEditar(QObject* contexto, QPushButton* editar, TGridDatos* grid, const std::function<void()>& abrir);

// The buttons of a card's quotations, sales and invoices (any may be missing).
struct TBotonesVentas {
  QPushButton *nuevoPresupuesto, *editarPresupuesto, *duplicarPresupuesto, *eliminarPresupuesto;
  QPushButton *nuevaVenta, *editarVenta, *duplicarVenta, *eliminarVenta;
  QPushButton *nuevaFactura, *editarFactura, *duplicarFactura, *abonarFactura, *eliminarFactura;
};
// Each enabled by the sub-action's rights (no message) and by its window being registered.
void ActualizarBotonesVentas(const TBotonesVentas& b);

// The quotation or sale (or the invoice) opened by key under its sub-action's rights, with the
// list to browse (or none) and what to run when it is saved; nothing for key 0 or while its
// window is not registered.
void AbrirDocumentoVenta(qint64 id, bool presupuesto, TClientDataSet* navegacion, std::function<void()> alGuardar);
void AbrirFactura(qint64 id, TClientDataSet* navegacion, std::function<void()> alGuardar);

// --- the attached documents ----------------------------------------------------------------------

// The whole file, or nothing after telling the user it could not be read.
std::optional<QByteArray> LeerFichero(const QString& fichero);
// A row appended to the documents (CL_DOCUMENTO, under the customer's key) with the file's name
// and bytes, written with the record. False, with no row left and the failure shown, otherwise.
bool AnadirDocumento(TClientDataSet* documentos, qint64 cliente, const QString& fichero, const QByteArray& bytes);
// The current document opened with the desktop's program; what changed there is taken back into
// its row once `editar` has put the record in edit (false when it could not: nothing is taken).
void VerDocumento(TClientDataSet* documentos, const std::function<bool()>& editar);
// The local files of a drop.
QStringList FicherosLocales(const QMimeData* datos);
// Each file offered in turn on the documents' page, and `adjuntar` run for those accepted.
void OfrecerFicheros(QTabWidget* paginas, const QStringList& ficheros, const std::function<void(const QString&)>& adjuntar);

}  // namespace DocumentosCliente
