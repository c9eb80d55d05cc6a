/*
 * Carries out what the customer cards do with sales documents and attached files, given a dataset,
 * a connection name and callbacks instead of a card. Deleting and copying take the key of the
 * list's current row, ask the user and run a statement directly on the server, so the lists passed
 * in do not change until they are read again. Attached documents work the other way: they are
 * edited as rows of the dataset and nothing here sends them to the server. A declined question
 * comes back as false or an empty optional, while a refusal by the server is thrown.
 */
#include "customers/Clientes_Documentos.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "platform/Ficheros.h"
#include "platform/Errores.h"
#include "sales/core/Servicios.h"

namespace DocumentosCliente {

const QString kVentas = QStringLiteral("actClientes_Gestion#Ventas");
const QString kPresupuestos = QStringLiteral("actClientes_Gestion#Presupuestos");
const QString kFacturas = QStringLiteral("actClientes_Gestion#Facturas");

namespace {

// Runs a statement with its values; the server's refusal is thrown as a failure.
QSqlQuery Ejecutar(const QString& conexion, const QString& sql, const QVariantList& valores) {
  // The false keeps Qt from opening a closed connection here; prepare then fails and the failure
  // is thrown. Values are bound by position, so their order must be that of the question marks.
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// The new key a copying procedure returns in its one row.
qint64 ClaveGenerada(const QString& conexion, const QString& sql, const QVariantList& valores) {
  TRelojEspera reloj;
  QSqlQuery q = Ejecutar(conexion, sql, valores);
  // A selectable procedure's refusal comes with its first row.
  if (!q.next()) {
    if (q.lastError().isValid()) throw EDatabaseError(MensajeServidor(q.lastError()));
    throw EDatabaseError(_("No se ha podido crear el duplicado"));
  }
  // A null would turn into 0, the value ClaveActual uses for no row, so it is reported as a failed
  // copy.
  if (q.value(0).isNull()) throw EDatabaseError(_("No se ha podido crear el duplicado"));
  return q.value(0).toLongLong();
}

}  // namespace

// Gives 0 for a missing or closed dataset, an empty list, an unknown field or a null key, so
// callers have a single value to test before acting.
qint64 ClaveActual(TClientDataSet* ds, const char* campo) {
  if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
  TField* f = ds->FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// The checks run from cheapest to most final: a row, the right to delete, not closed, not
// invoiced, then the question. The user is thus not asked to confirm a deletion that would be
// turned down anyway. True means the statement ran.
bool EliminarVenta(const QString& conexion, TClientDataSet* ventas) {
  const qint64 id = ClaveActual(ventas, "ID");
  if (id == 0) return false;
  if (!TieneDerechoEliminar(kVentas, true)) return false;
  if (ventas->FieldByName(QStringLiteral("VTA_CERRADA"))->AsInteger() == 1) {
    MostrarAviso(_("La Venta está Cerrada, debe abrirla antes de poder eliminarla"));
    return false;
  }
  if (!ventas->FieldByName(QStringLiteral("VTA_FAC_NUMERO"))->AsString().isEmpty()) {
    MostrarAviso(_("La Venta ya está Facturada, debe borrar su Factura antes de poder eliminarla"));
    return false;
  }
  if (!Confirmar(_("¿ Está seguro que desea Eliminar la Venta seleccionada ?"))) return false;
  TRelojEspera reloj;
  // The database takes the nested rows with the sale.
  Ejecutar(conexion, QStringLiteral("DELETE FROM VT_VENTAS WHERE ID = ?"), {id});
  return true;
}

bool EliminarPresupuesto(const QString& conexion, TClientDataSet* presupuestos) {
  const qint64 id = ClaveActual(presupuestos, "ID");
  if (id == 0) return false;
  if (!TieneDerechoEliminar(kPresupuestos, true)) return false;
  if (!Confirmar(_("¿ Desea eliminar el Presupuesto seleccionado ?"))) return false;
  TRelojEspera reloj;
  Ejecutar(conexion, QStringLiteral("EXECUTE PROCEDURE VTA_Borrar(?)"), {id});
  return true;
}

// Quotations and sales are copied by the same procedure, and presupuesto only chooses the
// question. An empty result means no row or a declined question; a copy that fails throws instead.
std::optional<qint64> DuplicarVenta(const QString& conexion, TClientDataSet* lista, bool presupuesto) {
  const qint64 id = ClaveActual(lista, "ID");
  if (id == 0) return std::nullopt;
  if (!Confirmar(presupuesto ? _("¿ Desea crear un duplicado del Presupuesto seleccionado ?")
                             : _("¿ Desea crear un duplicado de la Venta seleccionada ?")))
    return std::nullopt;
  return ClaveGenerada(conexion, QStringLiteral("EXECUTE PROCEDURE VTA_Duplicar(?, ?, ?)"), {id, IdOptica, IdEmpleado});
}

bool EliminarFactura(const QString& conexion, TClientDataSet* facturas) {
  const qint64 id = ClaveActual(facturas, "FAC_ID");
  if (id == 0) return false;
  if (!TieneDerechoEliminar(kFacturas, true)) return false;
  if (facturas->FieldByName(QStringLiteral("FAC_CERRADA"))->AsInteger() == 1) {
    MostrarAviso(_("La Factura está Cerrada, debe abrirla antes de poder eliminarla"));
    return false;
  }
  // Only a numbered invoice leaves a gap: deleting 7 from 6, 7, 8 leaves 6 and 8, hence the longer
  // warning. One without a number gets the plain question.
  const QString pregunta =
      facturas->FieldByName(QStringLiteral("FAC_NUMERO"))->AsString().isEmpty()
          ? _("¿ Desea elimminar esta Factura ?")
          : _(QStringLiteral("Si elimina la Factura pueden quedar vacíos en la lista") + SaltosLinea(1) +
              QStringLiteral("correlativa por Fecha de Números de Factura y deberá") + SaltosLinea(1) +
              QStringLiteral("corregirlo manualmente.") + SaltosLinea(1) + QStringLiteral("¿ Está seguro que desea eliminarla ?"));
  if (!Confirmar(pregunta)) return false;
  TRelojEspera reloj;
  Ejecutar(conexion, QStringLiteral("DELETE FROM VT_FACTURA WHERE FAC_ID = ?"), {id});
  return true;
}

// Copying and crediting differ only in the question and the procedure; both take the same three
// values and return the new invoice's key in FAC_ID_GEN.
std::optional<qint64> DuplicarFactura(const QString& conexion, TClientDataSet* facturas, bool abono,
                                      const QString& preguntaAbono) {
  const qint64 id = ClaveActual(facturas, "FAC_ID");
  if (id == 0) return std::nullopt;
  if (!Confirmar(abono ? preguntaAbono : _("¿ Desea crear un duplicado de la Factura seleccionada ?"))) return std::nullopt;
  return ClaveGenerada(conexion,
                       abono ? QStringLiteral("SELECT FAC_ID_GEN FROM FAC_Abonar(?, ?, ?)")
                             : QStringLiteral("SELECT FAC_ID_GEN FROM FAC_Duplicar(?, ?, ?)"),
                       {id, IdOptica, IdEmpleado});
}

// Returns the new bytes only when the file was changed. An empty optional covers an unchanged file
// as well as a failed write, a refusal to open or a file that is gone, so the caller keeps what it
// has.
std::optional<QByteArray> AbrirDocumentoAdjunto(const QString& nombreGuardado, const QByteArray& bytes) {
  // Drops any folder stored with the name, so "a/b/carta.pdf" is written as "carta.pdf" directly
  // inside the temporary folder.
  const QString nombre = QFileInfo(nombreGuardado).fileName();
  if (nombre.isEmpty()) return std::nullopt;
  // Personal data: written to a folder of its own that only this user can read (two documents
  // of one name never meet), removed with it when the user is done.
  QTemporaryDir carpeta(QDir(QDir::tempPath()).filePath(QStringLiteral("Lentora-XXXXXX")));
  // An invalid folder leaves the path empty, which leads to the same error message as a failed
  // write, without the detail.
  const QString ruta = carpeta.isValid() ? carpeta.filePath(nombre) : QString();
  QString error;
  if (ruta.isEmpty() || !Plataforma::GuardarBytes(ruta, bytes, &error)) {
    MostrarError(_("No se ha podido escribir el archivo: ") + nombre + (error.isEmpty() ? QString() : SaltosLinea(2) + error));
    return std::nullopt;
  }
  QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Size and time are taken after the write and the permission change and before the desktop gets
  // the file, so a later difference comes from outside this method.
  const QFileInfo antes(ruta);
  const qint64 tam = antes.size();
  const QDateTime mod = antes.lastModified();
  // Outside files are opened by the desktop only when the user says so, never run.
  if (!Confirmar(_("¿ Desea abrir el archivo: ") + nombre + QStringLiteral(" ?")) ||
      !QDesktopServices::openUrl(QUrl::fromLocalFile(ruta))) {
    QFile::remove(ruta);
    return std::nullopt;
  }
  // The file is compared and removed as soon as this returns, so the message has to hold the
  // method until the user has saved.
  MostrarAviso(_("Pulse Aceptar cuando haya terminado con el documento: ") + nombre);
  std::optional<QByteArray> cambiado;
  // A new QFileInfo is needed because the first one keeps the values it read. Either difference
  // counts: 2048 bytes saved again as 2048 are still noticed by their time. A file emptied by the
  // user comes back as an empty array, which is a change and not an empty optional.
  const QFileInfo despues(ruta);
  if (despues.exists() && (despues.size() != tam || despues.lastModified() != mod)) {
    QFile g(ruta);
    if (g.open(QIODevice::ReadOnly)) cambiado = g.readAll();
  }
  QFile::remove(ruta);
  return cambiado;
}

// --- the cards' lists and pages ----------------------------------------------------------------

void Etiquetas(TClientDataSet* ds, const TEtiquetas& etiquetas) {
  if (!ds->Active()) return;
  // Hiding all fields first leaves visible just those in the list; a listed field the dataset
  // lacks is skipped.
  for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo] : etiquetas)
    if (TField* f = ds->FindField(QString::fromLatin1(campo))) {
      f->SetVisible(true);
      f->SetDisplayLabel(_(titulo));
    }
}

void OrdenarColumnas(TGridDatos* g, const TEtiquetas& etiquetas) {
  // The position advances only for columns the grid has: with A, B, C listed and B absent, A goes
  // to 0 and C to 1.
  int pos = 0;
  for (const auto& [campo, titulo] : etiquetas) {
    const QString c = QString::fromLatin1(campo);
    if (g->Columna(c) >= 0) g->MoverColumna(c, pos++);
  }
}

const TEtiquetas& ColumnasDocumentos() {
  // Titles are kept untranslated here, since Etiquetas translates them when it sets them.
  static const TEtiquetas columnas = {{"DOC_NOMBRE", "Documento"}, {"DOC_OBSERVACIONES", "Observaciones"}};
  return columnas;
}

// Compares the text shown on the tab, so the title must be passed already translated; null when no
// tab has it.
QWidget* Pagina(const QTabWidget* paginas, const QString& titulo) {
  for (int i = 0; i < paginas->count(); ++i)
    if (paginas->tabText(i) == titulo) return paginas->widget(i);
  return nullptr;
}

void MarcarPagina(QTabWidget* paginas, const QString& titulo, bool marcada) {
  if (QWidget* w = Pagina(paginas, titulo))
    paginas->tabBar()->setTabTextColor(paginas->indexOf(w), marcada ? QColor(Qt::red) : paginas->palette().color(QPalette::WindowText));
}

// Activating a grid row follows the button's enabled state, so whatever disables editing there
// also stops it here. The QPointer turns null if the button is destroyed before the grid, and both
// connections end with contexto.
void ConectarEditar(QObject* contexto, QPushButton* editar, TGridDatos* grid, const std::function<void()>& abrir) {
  if (!editar) return;
  QObject::connect(editar, &QPushButton::clicked, contexto, [abrir] { EjecutarProtegido(abrir); });
  QObject::connect(grid, &TGridDatos::Activada, contexto, [b = QPointer<QPushButton>(editar), abrir] {
    if (b && b->isEnabled()) EjecutarProtegido(abrir);
  });
}

// Buttons a card does not have may be null. New documents depend on their service being set,
// editing on the window being registered, and copying on the window plus the right to add.
// Crediting uses that same right because it creates an invoice. Deleting needs no window, only its
// right.
void ActualizarBotonesVentas(const TBotonesVentas& b) {
  auto poner = [](QPushButton* p, bool si) {
    if (p) p->setEnabled(si);
  };
  const bool ventas = HayFicha(QStringLiteral("TfrmVentas"));
  const bool facturas = HayFicha(QStringLiteral("TfrmFactura"));
  poner(b.nuevoPresupuesto, bool(Ventas::Servicios().CreatePresupuesto));
  poner(b.editarPresupuesto, ventas);
  poner(b.duplicarPresupuesto, ventas && TieneDerechoAlta(kPresupuestos, false));
  poner(b.eliminarPresupuesto, TieneDerechoEliminar(kPresupuestos, false));
  poner(b.nuevaVenta, bool(Ventas::Servicios().CreateVenta));
  poner(b.editarVenta, ventas);
  poner(b.duplicarVenta, ventas && TieneDerechoAlta(kVentas, false));
  poner(b.eliminarVenta, TieneDerechoEliminar(kVentas, false));
  poner(b.nuevaFactura, bool(Ventas::Servicios().CreateFacturaCliente));
  poner(b.editarFactura, facturas);
  poner(b.duplicarFactura, facturas && TieneDerechoAlta(kFacturas, false));
  poner(b.abonarFactura, facturas && TieneDerechoAlta(kFacturas, false));
  poner(b.eliminarFactura, TieneDerechoEliminar(kFacturas, false));
}

void AbrirDocumentoVenta(qint64 id, bool presupuesto, TClientDataSet* navegacion, std::function<void()> alGuardar) {
  if (id == 0 || !HayFicha(QStringLiteral("TfrmVentas"))) return;
  // Quotations and sales share one window, so the rights of the matching action are loaded before
  // it opens.
  CargarDerechosAccion(presupuesto ? kPresupuestos : kVentas);
  ::AbrirFicha(QStringLiteral("TfrmVentas"), {nullptr, QVariant(id), std::move(alGuardar), {}, navegacion});
}

void AbrirFactura(qint64 id, TClientDataSet* navegacion, std::function<void()> alGuardar) {
  if (id == 0 || !HayFicha(QStringLiteral("TfrmFactura"))) return;
  CargarDerechosAccion(kFacturas);
  ::AbrirFicha(QStringLiteral("TfrmFactura"), {nullptr, QVariant(id), std::move(alGuardar), {}, navegacion});
}

// --- the attached documents ----------------------------------------------------------------------

std::optional<QByteArray> LeerFichero(const QString& fichero) {
  // An empty file gives an empty array; only one that cannot be opened gives an empty optional.
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) {
    MostrarError(_("No se ha podido leer el archivo: ") + fichero);
    return std::nullopt;
  }
  return f.readAll();
}

bool AnadirDocumento(TClientDataSet* documentos, qint64 cliente, const QString& fichero, const QByteArray& bytes) {
  try {
    documentos->Append();
    documentos->FieldByName(QStringLiteral("DOC_ID"))->SetValue(dmData->NuevoId(QStringLiteral("CL_DOCUMENTO_GEN")));
    documentos->FieldByName(QStringLiteral("DOC_CLI_ID"))->SetValue(cliente);
    documentos->FieldByName(QStringLiteral("DOC_NOMBRE"))->SetAsString(QFileInfo(fichero).fileName());
    documentos->FieldByName(QStringLiteral("DOC_DOCUMENTO"))->SetValue(bytes);
    documentos->Post();
  } catch (const std::exception& e) {
    // Drops the half-filled row. If Append itself failed there may be no row being edited, hence
    // the test.
    if (documentos->Editing()) documentos->Cancel();
    MostrarExcepcion(e);
    return false;
  }
  return true;
}

void VerDocumento(TClientDataSet* documentos, const std::function<bool()>& editar) {
  if (!documentos->Active() || documentos->IsEmpty()) return;
  const std::optional<QByteArray> nuevos =
      AbrirDocumentoAdjunto(documentos->FieldByName(QStringLiteral("DOC_NOMBRE"))->AsString(),
                            documentos->FieldByName(QStringLiteral("DOC_DOCUMENTO"))->Value().toByteArray());
  // The order matters: editar is called only once there are changed bytes, so merely looking at a
  // document does not start an edit. If it returns false the changes are dropped.
  if (!nuevos || !editar()) return;
  documentos->Edit();
  documentos->FieldByName(QStringLiteral("DOC_DOCUMENTO"))->SetValue(*nuevos);
  documentos->Post();
}

QStringList FicherosLocales(const QMimeData* datos) {
  QStringList ficheros;
  // Web links and other addresses that are not local files are left out.
  for (const QUrl& u : datos->urls())
    if (u.isLocalFile()) ficheros << u.toLocalFile();
  return ficheros;
}

void OfrecerFicheros(QTabWidget* paginas, const QStringList& ficheros, const std::function<void(const QString&)>& adjuntar) {
  for (const QString& fichero : ficheros) {
    // The documents page is brought forward before each question, so an accepted file appears in
    // view; declining one goes on to the next.
    paginas->setCurrentWidget(Pagina(paginas, _("Documentación")));
    if (Confirmar(_("¿ Desea adjuntar al Cliente el archivo: ") + QFileInfo(fichero).fileName() + QStringLiteral(" ?")))
      adjuntar(fichero);
  }
}

}  // namespace DocumentosCliente
