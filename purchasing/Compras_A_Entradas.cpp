/*
 * Shares out the units of one purchase delivery line among the shops. CreateEntradas checks the
 * rights, stores the keys and has Abrir load one row per shop into an in-memory data set, with a
 * copy of the units in leidas_. HayCambios compares the two, and Guardar sends the rows in one
 * transaction before bringing the copy up to date and telling the opener. Esc, the exit button and
 * the window frame all pass through Cerrar, which asks about pending changes; cerrando_ marks a
 * closing already decided, so the question is not repeated.
 */
#include "purchasing/Compras_A_Entradas.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }

// Values are bound by position, so their order must match the question marks in the SQL. A failure
// becomes an exception with the database's text. The result stands before its first row: call
// next() before reading.
QSqlQuery Consulta(const QString& conexion, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(conexion));
  q.prepare(sql);
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
  return q;
}
}  // namespace

// The owner is not made the Qt parent, so this is an independent window. The owner only supplies
// the rights, when it implements TConDerechos; a null one falls to the general provider, as the
// cast then gives null.
TfrmCompras_A_Entradas::TfrmCompras_A_Entradas(QWidget* owner) : QWidget(nullptr) {
  setObjectName(S("frmCompras_A_Entradas"));
  setWindowTitle(_("Entradas en Óptica de Albaranes de Compra"));
  // The window destroys itself when closed, so whoever receives the pointer from CreateEntradas
  // must not delete it.
  setAttribute(Qt::WA_DeleteOnClose);
  if (const auto* opener = dynamic_cast<const TConDerechos*>(owner)) Derechos = opener->ObtenerDerechos();
  else Derechos = ProveedorDerechosFicha()();

  auto* raiz = new QVBoxLayout(this);
  auto* barra = new QHBoxLayout();
  auto boton = [&](const char* nombre, const QString& texto, const QString& pista) {
    auto* b = new QToolButton(this);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolTip(pista);
    barra->addWidget(b);
    return b;
  };
  btnSortir = boton("btnSortir", _("Salir"), _("Salir (Esc)"));
  btnGuardar = boton("btnGuardar", _("Guardar"), _("Guardar (F3)"));
  barra->addStretch(1);
  raiz->addLayout(barra);
  auto* fila = new QHBoxLayout();
  fila->addWidget(new QLabel(_("Producto"), this));
  txtProducto = new QLineEdit(this);
  txtProducto->setObjectName(S("txtProducto"));
  txtProducto->setReadOnly(true);
  fila->addWidget(txtProducto, 1);
  raiz->addLayout(fila);
  raiz->addWidget(new QLabel(_("Ópticas"), this));
  cdsOpticas = new TClientDataSet(this);
  cdsOpticas->setObjectName(S("cdsOpticas"));
  cdsOpticas->AddField(S("EMP_ID"), TFieldType::ftLargeint);
  cdsOpticas->AddField(S("EMP_NOMBRE_COMERCIAL"), TFieldType::ftString, 100);
  cdsOpticas->AddField(S("ALE_UNIDADES"), TFieldType::ftInteger);
  // The data set has no query behind it: its fields are declared first and this call creates it
  // empty, ready for Abrir to fill.
  cdsOpticas->CreateDataSet();
  cdsOpticas->FieldByName(S("EMP_ID"))->SetVisible(false);
  cdsOpticas->FieldByName(S("EMP_NOMBRE_COMERCIAL"))->SetDisplayLabel(_("Óptica"));
  cdsOpticas->FieldByName(S("ALE_UNIDADES"))->SetDisplayLabel(_("Unidades"));
  gridOpticas = new TGridDatos(this);
  gridOpticas->setObjectName(S("gridOpticas"));
  gridOpticas->SetEditable(Derechos.Modificar);
  // One row per shop: none is added or taken away here.
  gridOpticas->SetPermiteAnadirFilas(false);
  gridOpticas->SetDataSet(cdsOpticas);
  gridOpticas->MostrarColumna(S("EMP_ID"), false);
  gridOpticas->AnadirResumen(S("ALE_UNIDADES"), TTipoResumen::Suma);
  raiz->addWidget(gridOpticas, 1);
  if (!Derechos.Modificar) btnGuardar->hide();
  connect(btnSortir, &QToolButton::clicked, this, [this] { Cerrar(); });
  connect(btnGuardar, &QToolButton::clicked, this, [this] {
    // Pressing the button is already the consent, so no question is asked. On failure the window
    // stays open with what was typed.
    if (Guardar(false)) {
      cerrando_ = true;
      close();
    }
  });
  resize(420, 360);
}

TfrmCompras_A_Entradas::~TfrmCompras_A_Entradas() = default;

TfrmCompras_A_Entradas* TfrmCompras_A_Entradas::CreateEntradas(QWidget* owner, qint64 ALI_ID, qint64 TMP_SESION,
                                                               std::function<void()> OnGuardado, const QString& conexion) {
  auto* f = new TfrmCompras_A_Entradas(owner);
  // The window is shown only once loaded. If the rights or the load fail, it is deleted here,
  // since it was never shown and so cannot be closed, and the caller gets the exception.
  try {
    if (!f->Derechos.Consultar) throw std::runtime_error(_("Sin permisos").toStdString());
    f->conexion_ = conexion;
    f->ali_ = ALI_ID;
    f->sesion_ = TMP_SESION;
    f->alGuardado_ = std::move(OnGuardado);
    f->Abrir();
  } catch (...) {
    delete f;
    throw;
  }
  f->show();
  f->raise();
  return f;
}

void TfrmCompras_A_Entradas::Abrir() {
  // The line is read from the session's working table, so both the session and the line key are
  // needed. It also gives alb_, which the save procedure requires.
  QSqlQuery l = Consulta(conexion_, S("SELECT ALI_NOMBRE, ALI_ALB_ID FROM TM_ALB_LINEAS WHERE TMP_SESION = ? AND ALI_ID = ?"),
                         {sesion_, ali_});
  if (!l.next()) throw std::runtime_error(_("La línea del albarán ya no existe.").toStdString());
  txtProducto->setText(l.value(0).toString());
  alb_ = l.value(1).toLongLong();
  // The active shops, and a hidden one only while it holds a live entry of the line.
  static const char* const kLive =
      "SELECT SUM(A.ALE_UNIDADES) FROM TM_ALI_ENTRADAS A WHERE A.TMP_SESION = ? AND A.ALE_ALI_ID = ? "
      "AND A.ALE_EMP_ID = E.ID AND COALESCE(A.ALE_OCULTO, 0) = 0";
  // The subquery for the units is inserted in the column list, so its two marks come before those
  // of EXISTS and the same pair is bound twice. A hidden shop with a live entry of 3 units is
  // listed; once that entry is hidden, the shop is not.
  QSqlQuery q = Consulta(conexion_,
                         S("SELECT E.ID, E.EMP_NOMBRE_COMERCIAL, (%1) FROM AX_EMPRESAS E WHERE COALESCE(E.EMP_OCULTO, 0) = 0 "
                           "OR EXISTS (SELECT 1 FROM TM_ALI_ENTRADAS A WHERE A.TMP_SESION = ? AND A.ALE_ALI_ID = ? "
                           "AND A.ALE_EMP_ID = E.ID AND COALESCE(A.ALE_OCULTO, 0) = 0) ORDER BY E.EMP_NOMBRE_COMERCIAL")
                             .arg(S(kLive)),
                         {sesion_, ali_, sesion_, ali_});
  leidas_.clear();
  while (q.next()) {
    cdsOpticas->Append();
    cdsOpticas->FieldByName(S("EMP_ID"))->SetValue(q.value(0));
    cdsOpticas->FieldByName(S("EMP_NOMBRE_COMERCIAL"))->SetValue(q.value(1));
    cdsOpticas->FieldByName(S("ALE_UNIDADES"))->SetValue(q.value(2));
    cdsOpticas->Post();
    // A shop without entries has a null sum: the grid keeps it blank, while the copy holds 0.
    leidas_[q.value(0).toLongLong()] = q.value(2).toInt();
  }
  cdsOpticas->First();
  // Only the units are typed.
  cdsOpticas->FieldByName(S("EMP_NOMBRE_COMERCIAL"))->SetReadOnly(true);
}

bool TfrmCompras_A_Entradas::HayCambios() {
  // Posting first makes the cell still being typed count. It can throw when the value is refused,
  // so both callers catch it.
  if (cdsOpticas->Editing()) cdsOpticas->Post();
  const int iEmp = cdsOpticas->FieldByName(S("EMP_ID"))->Index();
  const int iUds = cdsOpticas->FieldByName(S("ALE_UNIDADES"))->Index();
  // Blank reads as 0, so typing 0 in a blank cell is no change, while typing 4 is.
  for (int r = 0; r < cdsOpticas->RecordCount(); ++r)
    if (cdsOpticas->ValueAt(r, iUds).toInt() != leidas_[cdsOpticas->ValueAt(r, iEmp).toLongLong()]) return true;
  return false;
}

// True means that the window may close, either because all is stored or because nothing had
// changed; false means that it should stay open.
bool TfrmCompras_A_Entradas::Guardar(bool Preguntar) {
  try {
    if (!HayCambios()) return true;
  } catch (const std::exception& e) {  // a value the grid refused
    MostrarAviso(QString::fromUtf8(e.what()));
    return false;
  }
  if (Preguntar && !Confirmar(_("¿ Desea guardar los cambios ?"))) return false;
  struct TFila { qint64 emp; int unidades; };
  // The rows are copied so that they can be sent in another order without moving the grid. If shop
  // A goes from 5 to 0 and shop B from 0 to 5, B is sent first and the line is not left without
  // units in between.
  std::vector<TFila> filas;
  const int iEmp = cdsOpticas->FieldByName(S("EMP_ID"))->Index();
  const int iUds = cdsOpticas->FieldByName(S("ALE_UNIDADES"))->Index();
  for (int r = 0; r < cdsOpticas->RecordCount(); ++r)
    if (!cdsOpticas->ValueAt(r, iEmp).isNull())
      filas.push_back({cdsOpticas->ValueAt(r, iEmp).toLongLong(), cdsOpticas->ValueAt(r, iUds).toInt()});
  // Most units first: the line keeps an entry while any shop still receives units.
  std::stable_sort(filas.begin(), filas.end(), [](const TFila& a, const TFila& b) { return a.unidades > b.unidades; });
  try {
    // Commit is reached only after the procedure has accepted every shop, so the units are not
    // stored for some and missing for others.
    TTransaccion t(conexion_);
    for (const TFila& f : filas)
      Consulta(conexion_, S("EXECUTE PROCEDURE TM_ALE_Actualizar(?, ?, ?, ?, ?)"), {f.emp, alb_, ali_, sesion_, f.unidades});
    t.Commit();
  } catch (const std::exception& e) {
    MostrarAviso(_("No se han podido guardar los Datos.") + SaltosLinea(2) + _("Error: ") + QString::fromUtf8(e.what()));
    return false;
  }
  // From here on the stored units are the reference, so a later HayCambios finds no difference.
  for (const TFila& f : filas) leidas_[f.emp] = f.unidades;
  if (alGuardado_) {
    // The units are already committed, so an error in the opener's refresh is shown but does not
    // turn the save into a failure.
    try {
      alGuardado_();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  return true;
}

bool TfrmCompras_A_Entradas::Cerrar() {
  bool cambios = false;
  try {
    cambios = HayCambios();
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromUtf8(e.what()));
    return false;
  }
  if (cambios) {
    // Cancel keeps the window open, as does a save that fails after Yes. The remaining answer
    // closes it and drops the changes.
    switch (ConfirmarCancelar(_("¿ Desea guardar los cambios ?"))) {
      case Respuesta::Cancelar: return false;
      case Respuesta::Si:
        if (!Guardar(false)) return false;
        break;
      default: break;
    }
  }
  // Must be set before close(), which triggers closeEvent; without it that event would call Cerrar
  // again.
  cerrando_ = true;
  close();
  return true;
}

void TfrmCompras_A_Entradas::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Cerrar();
    return;
  }
  // The button is hidden without the right to modify, so the visibility test also blocks the key.
  // The click runs the same save and close as the mouse.
  if (e->key() == Qt::Key_F3 && btnGuardar->isVisible()) {
    btnGuardar->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

// A close coming from the window frame has not been decided yet, so it goes through Cerrar, and
// the event is ignored if the user cancels or the save fails.
void TfrmCompras_A_Entradas::closeEvent(QCloseEvent* e) {
  if (cerrando_ || Cerrar()) e->accept();
  else e->ignore();
}
