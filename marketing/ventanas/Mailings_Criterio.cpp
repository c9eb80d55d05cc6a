/*
 * Edits one criterion as a chain: the category decides the fields on offer, the field decides the
 * operators, and the field and operator together decide the kind of value. Each choice is written
 * to the current row through Poner, and what hangs from it is refilled or cleared.
 * RefrescarRelacionats goes the other way, from the row to the controls. Both directions share
 * mostrando_: while it is set, the controls' handlers do nothing, so loading the form does not
 * write to the row. Validar checks the finished row against the catalogue before it is accepted.
 */
#include "marketing/ventanas/Mailings_Criterio.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion.h"
#include "marketing/Mailings_Seleccion.h"

using namespace Mailings;

namespace {
// Reads the bytes as Latin-1, so it suits plain ASCII literals only; accented captions go through
// _().
QString S(const char* t) { return QString::fromLatin1(t); }

// The rows of a catalogue query into a combo: key as the item's data, text as its caption.
void Llenar(QComboBox* c, const QString& conexion, const QString& sql, const QVariantList& valores = {}) {
  // Clearing the combo and adding the first item both change its current index. With signals on,
  // the handlers would write half-filled choices to the row.
  const QSignalBlocker b(c);
  c->clear();
  // Item 0 is the blank choice, with a null key. Elegir falls back to it, and CategoriaElegida
  // reads an index of 0 or less as nothing chosen.
  c->addItem(QString(), QVariant());
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  q.prepare(sql);
  // Positional placeholders count from 0, so the values must come in the order of the question
  // marks in the SQL.
  for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  while (q.next()) c->addItem(q.value(1).toString(), q.value(0));
}

// Selects an item by its key without waking the handlers. A null key, or one the list does not
// hold, lands on the blank item: with keys 3 and 5 loaded, key 4 makes findData give -1, which
// becomes index 0.
void Elegir(QComboBox* c, const QVariant& clave) {
  const QSignalBlocker b(c);
  const int i = clave.isNull() ? 0 : c->findData(clave.toLongLong());
  c->setCurrentIndex(i < 0 ? 0 : i);
}

// Covers both kinds of empty used here: the invalid QVariant() and the typed null of a column
// without a value.
bool Vacio(const QVariant& v) { return !v.isValid() || v.isNull(); }
}  // namespace

TfrmMailings_Criterio::TfrmMailings_Criterio(QWidget* owner) : TfrmFichaDetalle(owner) {
  setWindowTitle(_("Criterio de Selección"));
  setObjectName(S("frmMailings_Criterio"));
  spGeneraID.StoredProcName = S("MA_MAI_LINEAS_AutoInc");
  auto* l = new QFormLayout(Cuerpo());
  auto combo = [this](const char* nombre) {
    auto* c = new QComboBox(Cuerpo());
    c->setObjectName(S(nombre));
    return c;
  };
  cmbCategorias = combo("cmbCategorias");
  cmbCampos = combo("cmbCampos");
  cmbOperadores = combo("cmbOperadores");
  l->addRow(_("Categoría"), cmbCategorias);
  l->addRow(_("Campo"), cmbCampos);
  l->addRow(_("Operador"), cmbOperadores);

  // All the value editors share this one cell of the form. ElegirEditor hides them all and shows
  // the one that fits the kind, so exactly one is seen at a time.
  auto* valor = new QWidget(Cuerpo());
  auto* lv = new QVBoxLayout(valor);
  lv->setContentsMargins(0, 0, 0, 0);
  auto edit = [&](const char* nombre) {
    auto* e = new QLineEdit(valor);
    e->setObjectName(S(nombre));
    lv->addWidget(e);
    return e;
  };
  txtValor_Texto = edit("txtValor_Texto");
  // The same 50 characters to which AsignarSeleccion cuts a picked name.
  txtValor_Texto->setMaxLength(50);
  // The pattern must also let through unfinished texts such as "-" or "3,", or typing would stop
  // halfway. The last word is Validar's, through NumeroCriterio.
  txtValor_Numero = edit("txtValor_Numero");
  // Digits and one decimal comma, as the value is read.
  txtValor_Numero->setValidator(new QRegularExpressionValidator(QRegularExpression(S("^-?[0-9]*(,[0-9]*)?$")), txtValor_Numero));
  dtpValor_Fecha = new QDateEdit(valor);
  dtpValor_Fecha->setObjectName(S("dtpValor_Fecha"));
  dtpValor_Fecha->setDisplayFormat(S("dd/MM/yyyy"));
  dtpValor_Fecha->setCalendarPopup(true);
  lv->addWidget(dtpValor_Fecha);
  cmbValor_Booleano = new QComboBox(valor);
  cmbValor_Booleano->setObjectName(S("cmbValor_Booleano"));
  // Order and text both count: the handler below turns index 1 into 1 and index 2 into 0, while
  // ElegirEditor finds the item by the stored text. "Si" must stay equal to what OperadorElegido
  // writes.
  cmbValor_Booleano->addItems({QString(), S("Si"), S("No")});
  lv->addWidget(cmbValor_Booleano);
  cmbValor_EstadoCivil = new QComboBox(valor);
  cmbValor_EstadoCivil->setObjectName(S("cmbValor_EstadoCivil"));
  // The caption itself is what gets stored and later searched for, so these texts are data and are
  // not translated.
  cmbValor_EstadoCivil->addItems({QString(), S("Casado/a"), S("Soltero/a"), S("Viudo/a")});
  lv->addWidget(cmbValor_EstadoCivil);
  cmbValor_Lookup = new QComboBox(valor);
  cmbValor_Lookup->setObjectName(S("cmbValor_Lookup"));
  lv->addWidget(cmbValor_Lookup);
  pnlValor_Seleccion = new QWidget(valor);
  pnlValor_Seleccion->setObjectName(S("pnlValor_Seleccion"));
  auto* ls = new QHBoxLayout(pnlValor_Seleccion);
  ls->setContentsMargins(0, 0, 0, 0);
  txtValor_Seleccion = new QLineEdit(pnlValor_Seleccion);
  txtValor_Seleccion->setObjectName(S("txtValor_Seleccion"));
  txtValor_Seleccion->setMaxLength(50);
  btnValor_Seleccion = new QToolButton(pnlValor_Seleccion);
  btnValor_Seleccion->setObjectName(S("btnValor_Seleccion"));
  btnValor_Seleccion->setText(S("..."));
  ls->addWidget(txtValor_Seleccion, 1);
  ls->addWidget(btnValor_Seleccion);
  lv->addWidget(pnlValor_Seleccion);
  // Shown, disabled, when the row has no kind yet or its kind offers no values to choose from.
  txtValor_Desactivat = edit("txtValor_Desactivat");
  txtValor_Desactivat->setEnabled(false);
  l->addRow(_("Valor"), valor);

  // Turns a member into a slot. mostrando_ is tested when the signal arrives, not when it is
  // connected, so the same connection is quiet during a load and live afterwards.
  auto protegido = [this](auto f) { return [this, f] { if (!mostrando_) EjecutarProtegido([this, f] { (this->*f)(); }); }; };
  connect(cmbCategorias, &QComboBox::currentIndexChanged, this, protegido(&TfrmMailings_Criterio::CategoriaElegida));
  connect(cmbCampos, &QComboBox::currentIndexChanged, this, protegido(&TfrmMailings_Criterio::CampoElegido));
  connect(cmbOperadores, &QComboBox::currentIndexChanged, this, protegido(&TfrmMailings_Criterio::OperadorElegido));
  connect(btnValor_Seleccion, &QToolButton::clicked, this, protegido(&TfrmMailings_Criterio::AbrirSelector));
  auto texto = [this](QLineEdit* e) {
    // textEdited comes from the user's typing only, not from setText, so loading an editor does
    // not write its text back.
    connect(e, &QLineEdit::textEdited, this, [this](const QString& t) {
      if (!mostrando_) EjecutarProtegido([this, t] { Poner("MLI_PARAMETRO", t); });
    });
  };
  texto(txtValor_Texto);
  texto(txtValor_Numero);
  texto(txtValor_Seleccion);
  connect(dtpValor_Fecha, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (mostrando_) return;
    EjecutarProtegido([this, d] {
      const QString t = TextoFechaCriterio(d);
      // A date equal to the stored one is not written, so the row is not put into edit without a
      // change.
      if (t != Valor("MLI_PARAMETRO").toString()) Poner("MLI_PARAMETRO", t);
    });
  });
  connect(cmbValor_Booleano, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (mostrando_) return;
    EjecutarProtegido([this, i] {
      Poner("MLI_PARAMETRO", cmbValor_Booleano->itemText(i));
      // The number goes with the text: "Si" gives 1, "No" gives 0 and the blank item gives a null.
      const QVariant v = i == 1 ? QVariant(qint64(1)) : i == 2 ? QVariant(qint64(0)) : QVariant(QMetaType(QMetaType::LongLong));
      if (Valor("MLI_PARAMETRO_VALOR") != v) Poner("MLI_PARAMETRO_VALOR", v);
    });
  });
  // These two store the chosen caption only; they leave MLI_PARAMETRO_VALOR as it was.
  for (QComboBox* c : {cmbValor_EstadoCivil, cmbValor_Lookup})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c](int i) {
      if (!mostrando_) EjecutarProtegido([this, c, i] { Poner("MLI_PARAMETRO", c->itemText(i)); });
    });
}

QVariant TfrmMailings_Criterio::Valor(const char* campo) const { return cdsDatos->FieldByName(S(campo))->Value(); }

// Handlers write to the row through here. The row enters edit on the first write, so a handler can
// set several fields in turn without checking the state, and a criterion that is only looked at
// stays untouched.
void TfrmMailings_Criterio::Poner(const char* campo, const QVariant& v) {
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  cdsDatos->FieldByName(S(campo))->SetValue(v);
}

void TfrmMailings_Criterio::FormCreate() {
  // Categories depend on no other choice, so filling them once is enough; fields and operators are
  // refilled whenever the choice above them changes.
  Llenar(cmbCategorias, cdsDatos->ConnectionName(), S("SELECT MCT_ID, MCT_CATEGORIA FROM MA_CATEGORIAS ORDER BY MCT_ID"));
}

void TfrmMailings_Criterio::cdsDatosAfterInsert() {
  TfrmFichaDetalle::cdsDatosAfterInsert();
  // Ties the new row to its mailing by the master's key. Without a master the field stays as the
  // base left it.
  if (DatosMaestro) cdsDatos->FieldByName(S("MLI_MAI_ID"))->SetValue(DatosMaestro->FieldByName(S("MAI_ID"))->Value());
}

// An unset category is bound as 0, which leaves just the blank item as long as no field belongs to
// a category 0.
void TfrmMailings_Criterio::LlenarCampos() {
  Llenar(cmbCampos, cdsDatos->ConnectionName(),
         S("SELECT MCA_ID, MCA_CAMPO FROM MA_CAMPOS WHERE MCA_MCT_ID = ? ORDER BY MCA_ID"),
         {Valor("MLI_MCT_ID").toLongLong()});
}

// Sorted by the link between field and operator, not by operator, so each field can offer its
// operators in an order of its own.
void TfrmMailings_Criterio::LlenarOperadores() {
  Llenar(cmbOperadores, cdsDatos->ConnectionName(),
         S("SELECT O.MOP_ID, O.MOP_OPERADOR FROM MA_OPERADORES_X_CAMPO X JOIN MA_OPERADORES O ON O.MOP_ID = X.MOC_MOP_ID "
           "WHERE X.MOC_MCA_ID = ? ORDER BY X.MOC_ID"),
         {Valor("MLI_MCA_ID").toLongLong()});
}

// Loads the controls from the row, top down. The order matters: each list depends on the key above
// it, and an item can only be selected once its list is filled.
void TfrmMailings_Criterio::RefrescarRelacionats() {
  if (!cdsDatos || !cdsDatos->Active()) return;
  // The earlier value comes back on leaving, even when a catalogue query throws. Setting it to
  // false by hand could leave the handlers mute after an error, or wake them inside an outer load.
  QScopedValueRollback<bool> m(mostrando_, true);
  Elegir(cmbCategorias, Valor("MLI_MCT_ID"));
  LlenarCampos();
  Elegir(cmbCampos, Valor("MLI_MCA_ID"));
  LlenarOperadores();
  Elegir(cmbOperadores, Valor("MLI_MOP_ID"));
  ElegirEditor();
}

// Refills the fields for the new category. When the row's field is also in the new list, as when
// the same category is picked again, its operator and value are kept.
void TfrmMailings_Criterio::CategoriaElegida() {
  Poner("MLI_MCT_ID", cmbCategorias->currentData());
  {
    QScopedValueRollback<bool> m(mostrando_, true);
    LlenarCampos();
    Elegir(cmbCampos, Valor("MLI_MCA_ID"));
  }
  // The field chosen belongs to another category: it goes, and what hangs from it.
  if (cmbCampos->currentIndex() <= 0 && !Vacio(Valor("MLI_MCA_ID"))) {
    Poner("MLI_MCA_ID", QVariant());
    // The combo already stands on the blank item, so this call clears the operator, the kind and
    // the value as well.
    CampoElegido();
  }
}

// The operator is not carried over, even if both fields offer it, because the kind of value
// depends on the pair.
void TfrmMailings_Criterio::CampoElegido() {
  Poner("MLI_MCA_ID", cmbCampos->currentData());
  {
    QScopedValueRollback<bool> m(mostrando_, true);
    LlenarOperadores();
    Elegir(cmbOperadores, QVariant());
  }
  // Elegir muted the combo's signal, so the handler is called by hand; otherwise the row would
  // keep the old operator, kind and value.
  OperadorElegido();
}

// Looks up the kind of value that this field and operator take, then gives the row a starting
// value for it. The earlier value is dropped even when the old and new operators share a kind.
void TfrmMailings_Criterio::OperadorElegido() {
  const QVariant operador = cmbOperadores->currentData();
  Poner("MLI_MOP_ID", operador);
  QVariant tipo;
  if (!Vacio(operador)) {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    // If a pair is linked more than once, the link with the lowest MOC_ID decides the kind.
    q.prepare(S("SELECT FIRST 1 MOC_MTP_ID FROM MA_OPERADORES_X_CAMPO WHERE MOC_MCA_ID = ? AND MOC_MOP_ID = ? ORDER BY MOC_ID"));
    q.bindValue(0, Valor("MLI_MCA_ID").toLongLong());
    q.bindValue(1, operador.toLongLong());
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    if (q.next()) tipo = q.value(0);
  }
  Poner("MLI_MTP_ID", tipo);
  // Cleared before the switch, so that a key from a picker or the 1 or 0 of a boolean does not
  // stay beside a value of another kind.
  Poner("MLI_PARAMETRO_VALOR", QVariant());
  // Without an operator the kind is null, toInt() gives 0 and the default branch clears the value
  // too. No kind constant is 0: ElegirEditor keeps that case for itself.
  switch (tipo.toInt()) {
    case kTipoNumero: Poner("MLI_PARAMETRO", S("0")); break;
    case kTipoFecha: Poner("MLI_PARAMETRO", TextoFechaCriterio(QDate::currentDate())); break;
    case kTipoBooleano:
      // Both halves are written here because the combo's handler stays quiet when ElegirEditor
      // selects the item under mostrando_.
      Poner("MLI_PARAMETRO", S("Si"));
      Poner("MLI_PARAMETRO_VALOR", qint64(1));
      break;
    default: Poner("MLI_PARAMETRO", QVariant()); break;
  }
  QScopedValueRollback<bool> m(mostrando_, true);
  ElegirEditor();
}

// Callers must hold mostrando_: setDate and setCurrentIndex send signals, and their handlers would
// write to the row while it is merely being shown.
void TfrmMailings_Criterio::ElegirEditor() {
  for (QWidget* w : std::initializer_list<QWidget*>{txtValor_Texto, txtValor_Numero, dtpValor_Fecha, cmbValor_Booleano,
                                                    cmbValor_EstadoCivil, cmbValor_Lookup, pnlValor_Seleccion,
                                                    txtValor_Desactivat})
    w->hide();
  const QString parametro = Valor("MLI_PARAMETRO").toString();
  const int tipo = Vacio(Valor("MLI_MTP_ID")) ? 0 : Valor("MLI_MTP_ID").toInt();
  // A stored text that is not among the items shows as blank, while the row keeps that text until
  // the user chooses something.
  auto elegirTexto = [&](QComboBox* c) {
    const int i = c->findText(parametro);
    c->setCurrentIndex(i < 0 ? 0 : i);
    c->show();
  };
  switch (tipo) {
    case kTipoTexto: txtValor_Texto->setText(parametro); txtValor_Texto->show(); return;
    case kTipoNumero: txtValor_Numero->setText(parametro); txtValor_Numero->show(); return;
    case kTipoFecha:
      // A text that cannot be read as a date shows today in the editor; the row itself is not
      // changed.
      dtpValor_Fecha->setDate(FechaCriterio(parametro).value_or(QDate::currentDate()));
      dtpValor_Fecha->show();
      return;
    case kTipoBooleano: elegirTexto(cmbValor_Booleano); return;
    case kTipoEstadoCivil: elegirTexto(cmbValor_EstadoCivil); return;
    case kTipoCategoria:
    case kTipoProveedor:
    case kTipoMarca:
    case kTipoProducto:
      txtValor_Seleccion->setText(parametro);
      // The picker belongs to another room: the button waits for it.
      btnValor_Seleccion->setEnabled(tipo == kTipoCategoria   ? bool(Servicios().Productos.ElegirCategoria)
                                     : tipo == kTipoProveedor ? bool(Servicios().Compras.ElegirProveedor)
                                     : tipo == kTipoMarca     ? bool(Servicios().Compras.ElegirMarca)
                                                              : bool(Servicios().Productos.ElegirProducto));
      pnlValor_Seleccion->show();
      return;
    case 0: txtValor_Desactivat->show(); return;
    default: break;
  }
  // Another kind: the values its catalogue query offers, when it has one.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  // The catalogue holds a whole SELECT for the kind. It is run as it stands, without parameters,
  // and its first column becomes the list.
  q.prepare(S("SELECT MTP_SQL_VALORES FROM MA_TIPOS_PARAMETRO WHERE MTP_ID = ?"));
  q.bindValue(0, tipo);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // A kind without a row and a kind with a blank query both end as an empty text, and so with the
  // disabled editor.
  const QString sql = q.next() ? q.value(0).toString().trimmed() : QString();
  if (sql.isEmpty()) {
    txtValor_Desactivat->show();
    return;
  }
  QSqlQuery v(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  if (!v.exec(sql)) throw EDatabaseError(MensajeServidor(v.lastError()));
  cmbValor_Lookup->clear();
  cmbValor_Lookup->addItem(QString());
  while (v.next()) cmbValor_Lookup->addItem(v.value(0).toString());
  elegirTexto(cmbValor_Lookup);
}

// Opens the picker for the row's kind. The answer comes through a callback, which may run after
// this click has ended, so each callback carries its own EjecutarProtegido.
void TfrmMailings_Criterio::AbrirSelector() {
  auto alElegir = [this](void (TfrmMailings_Criterio::*f)(qint64, const QString&)) {
    return [this, f](qint64 id, const QString& t) { EjecutarProtegido([this, f, id, t] { (this->*f)(id, t); }); };
  };
  switch (Valor("MLI_MTP_ID").toInt()) {
    case kTipoCategoria:
      // The service may not be there; the click then does nothing.
      if (Servicios().Productos.ElegirCategoria)
        Servicios().Productos.ElegirCategoria(this, alElegir(&TfrmMailings_Criterio::AsignarCategoria));
      break;
    case kTipoProveedor:
      if (Servicios().Compras.ElegirProveedor)
        Servicios().Compras.ElegirProveedor(this, alElegir(&TfrmMailings_Criterio::AsignarProveedor));
      break;
    case kTipoMarca:
      if (Servicios().Compras.ElegirMarca) Servicios().Compras.ElegirMarca(this, alElegir(&TfrmMailings_Criterio::AsignarMarca));
      break;
    case kTipoProducto:
      if (Servicios().Productos.ElegirProducto)
        Servicios().Productos.ElegirProducto(this, alElegir(&TfrmMailings_Criterio::AsignarProducto));
      break;
    default: break;
  }
}

// Stores the name for reading and the key for identity. The cut to 50 applies to the row and the
// box alike, and the key still tells apart two names with the same first 50 characters.
void TfrmMailings_Criterio::AsignarSeleccion(qint64 id, const QString& texto) {
  Poner("MLI_PARAMETRO", texto.left(50));
  Poner("MLI_PARAMETRO_VALOR", id);
  QScopedValueRollback<bool> m(mostrando_, true);
  txtValor_Seleccion->setText(texto.left(50));
}
void TfrmMailings_Criterio::AsignarCategoria(qint64 id, const QString& texto) { AsignarSeleccion(id, texto); }
void TfrmMailings_Criterio::AsignarProveedor(qint64 id, const QString& texto) { AsignarSeleccion(id, texto); }
void TfrmMailings_Criterio::AsignarMarca(qint64 id, const QString& texto) { AsignarSeleccion(id, texto); }
void TfrmMailings_Criterio::AsignarProducto(qint64 id, const QString& texto) { AsignarSeleccion(id, texto); }

bool TfrmMailings_Criterio::Validar() {
  if (!TfrmFichaDetalle::Validar()) return false;
  // A criterion the selection could not use, or whose value it could not read, is refused here
  // rather than dropped or failing the run.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  // Counting links for all three keys at once also catches missing choices: a null is bound as 0,
  // which finds no link unless the catalogue uses 0 as a key.
  q.prepare(S("SELECT COUNT(*) FROM MA_OPERADORES_X_CAMPO WHERE MOC_MCA_ID = ? AND MOC_MOP_ID = ? AND MOC_MTP_ID = ?"));
  q.bindValue(0, Valor("MLI_MCA_ID").toLongLong());
  q.bindValue(1, Valor("MLI_MOP_ID").toLongLong());
  q.bindValue(2, Valor("MLI_MTP_ID").toLongLong());
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next() || q.value(0).toInt() == 0) {
    MostrarAviso(_("Elija el Campo y el Operador del criterio"));
    return false;
  }
  // The row's text is tested, not the editor's: the date editor shows today for an unreadable
  // text, so testing the editor would hide the problem.
  const QString parametro = Valor("MLI_PARAMETRO").toString();
  const int tipo = Valor("MLI_MTP_ID").toInt();
  if (tipo == kTipoNumero && !NumeroCriterio(parametro)) {
    MostrarAviso(_("El valor \"%1\" del criterio no es un número").arg(parametro));
    txtValor_Numero->setFocus();
    return false;
  }
  if (tipo == kTipoFecha && !FechaCriterio(parametro)) {
    MostrarAviso(_("El valor \"%1\" del criterio no es una fecha (dd/mm/aaaa)").arg(parametro));
    return false;
  }
  return true;
}
