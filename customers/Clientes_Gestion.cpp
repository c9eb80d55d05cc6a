/*
 * Shows the customer list, filtered by a panel of boxes, and adds printing and the merge of two
 * customers. A changed box, date or shop leads to lectura_, which calls back ParametrosFiltro for
 * the current values and reopens the query if they differ from the last read. The merge picks the
 * second customer from a filtered clone of the list's rows, asks for confirmation and runs the
 * stored procedure in one transaction.
 */
#include "customers/Clientes_Gestion.h"

#include <QDate>
#include <map>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/TextoNumero.h"
#include "frame/data/CodigoEtiqueta.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"

namespace {

// The twelve parameters are filled by name from a list of values matched by position. Their order
// must agree with ParametrosFiltro and with kParametros in the reading class, so a change here has
// to be made in those two as well.
constexpr const char* kConsulta =
    "SELECT ID, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_POBLACION, CLI_CP, CLI_TELF1, CLI_MOVIL, "
    "CLI_FECHA_ACT, CLI_NIF, CLI_CODIGO_EXTENDIDO, EMP_NOMBRE_COMERCIAL, ID_EMPRESA, CLI_NOMBRE_COMPLETO, "
    "CLI_CC_NOMBRE_COMERCIAL, CLI_CC_RAZON_SOCIAL, CLI_OCULTO "
    "FROM \"CLI_Gestion\"(:EMP_ID, :CORPORATIVO, :NOMBRE, :APELLIDOS, :NOMBRE_COMERCIAL, :RAZON_SOCIAL, "
    ":FECHA, :CLI_ID, :CODIGO_EXTENDIDO, :TELEFONO, :POBLACION, :CP)";

// Runs after each open. A column missing from the result is skipped, and the hidden ones remain
// readable from code: NombreFila takes the full name from one of them.
void PonerEtiquetas(TClientDataSet& ds) {
  struct Col { const char* campo; const char* etiqueta; bool visible; };
  static const Col cols[] = {
      {"ID", "Código", true}, {"CLI_NOMBRE", "Nombre", true}, {"CLI_APELLIDOS", "Apellidos", true},
      {"CLI_DIRECCION", "Dirección", true}, {"CLI_POBLACION", "Población", true}, {"CLI_CP", "C.P.", true},
      {"CLI_TELF1", "Teléfono", true}, {"CLI_MOVIL", "Movil", true}, {"CLI_FECHA_ACT", "Fecha Act.", true},
      {"CLI_NIF", "NIF", true}, {"CLI_CODIGO_EXTENDIDO", "Ref. Óptica", true},
      {"EMP_NOMBRE_COMERCIAL", "Óptica", true}, {"ID_EMPRESA", "ID_EMPRESA", false},
      {"CLI_NOMBRE_COMPLETO", "CLI_NOMBRE_COMPLETO", false}, {"CLI_CC_NOMBRE_COMERCIAL", "CLI_CC_NOMBRE_COMERCIAL", false},
      {"CLI_CC_RAZON_SOCIAL", "CLI_CC_RAZON_SOCIAL", false}, {"CLI_OCULTO", "CLI_OCULTO", false}};
  for (const Col& c : cols)
    if (TField* f = ds.FindField(QString::fromLatin1(c.campo))) {
      if (c.visible) f->SetDisplayLabel(_(c.etiqueta));
      f->SetVisible(c.visible);
    }
}

// Takes the full name, or first name and surname when it is blank. Trimming removes the joining
// space if one half is empty: "Ana" with no surname gives "Ana".
QString NombreFila(TClientDataSet* ds) {
  TField* f = ds->FindField(QStringLiteral("CLI_NOMBRE_COMPLETO"));
  QString n = f ? f->AsString().trimmed() : QString();
  if (n.isEmpty()) {
    TField* a = ds->FindField(QStringLiteral("CLI_NOMBRE"));
    TField* b = ds->FindField(QStringLiteral("CLI_APELLIDOS"));
    n = ((a ? a->AsString() : QString()) + QLatin1Char(' ') + (b ? b->AsString() : QString())).trimmed();
  }
  return n;
}

// The character length of each text parameter of "CLI_Gestion", from the database's own
// description of it, so a box never takes more than the procedure accepts.
std::map<QString, int> LargosParametros() {
  std::map<QString, int> largos;
  // The false argument returns the connection without opening it. If the query then fails, the map
  // stays empty and the boxes get no limit.
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false));
  // Parameter type 0 selects the inputs. Names are trimmed because the system tables pad them with
  // blanks, which would defeat the lookup by name; parameters that are not text have no character
  // length and are left out.
  if (!q.exec(QStringLiteral("SELECT TRIM(P.RDB$PARAMETER_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$PROCEDURE_PARAMETERS P "
                             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                             "WHERE P.RDB$PROCEDURE_NAME = 'CLI_Gestion' AND P.RDB$PARAMETER_TYPE = 0 "
                             "AND F.RDB$CHARACTER_LENGTH IS NOT NULL")))
    return largos;
  while (q.next()) largos[q.value(0).toString()] = q.value(1).toInt();
  return largos;
}

}  // namespace

std::optional<qint64> CodigoCliente(const QString& texto) { return ClaveCodigoEtiqueta(texto); }

// The static inside the function makes one hook for the whole program. It is returned by reference
// so that start-up code can assign it; until then it tests as false.
TfrmClientes_Gestion::TImprimirCliente& TfrmClientes_Gestion::ImprimirCliente() {
  static TImprimirCliente f;
  return f;
}

// lectura_ gets a callback rather than values because the filter controls do not exist yet at this
// point. The callback must not run until the constructor body has created them.
TfrmClientes_Gestion::TfrmClientes_Gestion(QWidget* owner)
    : TfrmGestion(owner), lectura_(this, [this] { return ParametrosFiltro(); }) {
  setObjectName(QStringLiteral("frmClientes_Gestion"));
  setWindowTitle(_("Clientes"));
  cdsDatos->SetCommandText(QString::fromLatin1(kConsulta));
  cdsDatos->SetUpdateTableName(QStringLiteral("CL_CLIENTES"));
  // Each filter change closes and reopens the query, so the labels are set again after every open.
  cdsDatos->AfterOpen = [](TClientDataSet& ds) { PonerEtiquetas(ds); };
  // The card registered as "TfrmClientes" (customers/Ventanas_Clientes); while none is, new
  // and edit open nothing.
  ClaseFicha = FichaRegistrada(QStringLiteral("TfrmClientes"));
  CampoDescripcion = QStringLiteral("CLI_NOMBRE_COMPLETO");
  TablaHistorico = 12;

  pnlFiltros = new QWidget(this);
  pnlFiltros->setObjectName(QStringLiteral("pnlFiltros"));
  auto* g = new QGridLayout(pnlFiltros);
  g->setContentsMargins(4, 2, 4, 2);
  // The label takes the given column and the box the next one, which is why the calls below use
  // columns 0, 2, 4 and 6.
  auto caja = [&](const char* nombre, const QString& etiqueta, int fila, int columna) {
    return lectura_.Caja(g, nombre, etiqueta, fila, columna);
  };
  txtNombre = caja("txtNombre", _("Nombre"), 0, 0);
  txtApellidos = caja("txtApellidos", _("Apellidos"), 1, 0);
  txtCodigo = caja("txtCodigo", _("Código"), 0, 2);
  txtTelefono = caja("txtTelefono", _("Teléfono"), 1, 2);
  txtPoblacion = caja("txtPoblacion", _("Población"), 0, 4);
  txtCP = caja("txtCP", _("CP"), 1, 4);
  txtRefOptica = caja("txtRefOptica", _("Ref. Opt."), 0, 6);
  const std::map<QString, int> largos = LargosParametros();
  const std::pair<QLineEdit*, const char*> limitadas[] = {{txtNombre, "NOMBRE"},         {txtApellidos, "APELLIDOS"},
                                                          {txtRefOptica, "CODIGO_EXTENDIDO"}, {txtTelefono, "TELEFONO"},
                                                          {txtPoblacion, "POBLACION"},    {txtCP, "CP"}};
  // A parameter that is not in the map, or has length 0, leaves its box with the default limit.
  // "Código" is absent because it is converted to a number, not passed as text.
  for (const auto& [caja, parametro] : limitadas)
    if (auto it = largos.find(QString::fromLatin1(parametro)); it != largos.end() && it->second > 0)
      caja->setMaxLength(it->second);
  dtpFecha = new TWzDataAvancat(pnlFiltros);
  dtpFecha->setObjectName(QStringLiteral("dtpFecha"));
  auto* lf = new QLabel(_("Fecha de Actualización"), pnlFiltros);
  lf->setBuddy(dtpFecha);
  g->addWidget(lf, 1, 6);
  g->addWidget(dtpFecha, 1, 7);
  // Changing the date by code would also reread the rows, so FormCreate blocks this signal while
  // it sets the initial value.
  connect(dtpFecha, &QDateEdit::dateChanged, this, [this] { AplicarFiltro(); });
  // The cast is unchecked and relies on the base window having a vertical box layout; index 1 puts
  // the panel after the first item.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, pnlFiltros);

  btnFusionar = new QToolButton(ToolBar1);
  btnFusionar->setObjectName(QStringLiteral("btnFusionar"));
  btnFusionar->setText(_("Fusionar"));
  btnFusionar->setToolTip(_("Fusionar dos clientes"));
  btnFusionar->setAutoRaise(true);
  btnFusionar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  static_cast<QHBoxLayout*>(ToolBar1->layout())->insertWidget(ToolBar1->layout()->indexOf(btnExcel) + 1, btnFusionar);
  connect(btnFusionar, &QToolButton::clicked, this, [this] { btnFusionarClick(); });
}

QVariantList TfrmClientes_Gestion::ParametrosFiltro() const {
  // An empty box is sent as null, not as an empty string.
  auto texto = [](const QLineEdit* e) { return e->text().isEmpty() ? QVariant() : QVariant(e->text()); };
  const QVariant optica = cmbOptica->currentData();
  const std::optional<qint64> codigo = CodigoCliente(txtCodigo->text());
  const QDate fecha = dtpFecha->Fecha();
  // The values follow the parameter order. CORPORATIVO is fixed at 0, and NOMBRE_COMERCIAL and
  // RAZON_SOCIAL are null because this list has no boxes for them. The date goes as the start of
  // its day, or as null when none is set, and a code that cannot be read also becomes null.
  return {optica.isNull() ? QVariant() : QVariant(optica.toLongLong()),
          QVariant(0),
          texto(txtNombre),
          texto(txtApellidos),
          QVariant(),
          QVariant(),
          fecha == FechaNula() ? QVariant() : QVariant(fecha.startOfDay()),
          codigo ? QVariant(*codigo) : QVariant(),
          texto(txtRefOptica),
          texto(txtTelefono),
          texto(txtPoblacion),
          texto(txtCP)};
}

void TfrmClientes_Gestion::AplicarFiltro() { lectura_.Aplicar(); }

QString TfrmClientes_Gestion::TextoLeyendo(int filas) const {
  return _("Leyendo clientes: %1 filas...").arg(TextoNumero(qint64(filas)));
}

QString TfrmClientes_Gestion::TextoLecturaDetenida(int filas) const {
  return _("Lectura detenida: se muestran los %1 primeros clientes leídos.").arg(TextoNumero(qint64(filas)));
}

// The preset date is one month back, clamped to the month's end: 31 March gives the last day of
// February. It is set inside the callback so that it is in place before the base opens the rows.
void TfrmClientes_Gestion::FormCreate() {
  lectura_.FormCreate([this] {
    const QSignalBlocker b(dtpFecha);
    dtpFecha->setDate(QDate::currentDate().addMonths(-1));
  });
  if (ModoSeleccion()) btnFusionar->hide();
  // A merge needs two rows at least. The check is also run once by hand, because the first open
  // happened before this connection was made.
  auto estado = [this] { btnFusionar->setEnabled(cdsDatos->Active() && cdsDatos->RecordCount() > 1); };
  connect(cdsDatos, &TClientDataSet::DataSetChanged, this, estado);
  estado();
}

void TfrmClientes_Gestion::cmbOpticaChange() { lectura_.OpticaCambiada(); }

void TfrmClientes_Gestion::btnImprimirClick() {
  if (!Disponible(btnImprimir)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!ImprimirCliente()) {
    TfrmGestion::btnImprimirClick();  // the listing of the rows shown
    return;
  }
  // Sorted descending by CLI_CP, both names are "CLI_CP"; ascending, the second one is empty. The
  // print dialog compares the two to rebuild the order.
  const QString campo = gridResultats->CampoOrden();
  const QString descendente = gridResultats->OrdenDescendente() ? campo : QString();
  ImprimirCliente()(this, id.toLongLong(), cdsDatos, campo, descendente);
}

void TfrmClientes_Gestion::btnFusionarClick() {
  // isVisibleTo tests whether the button itself is hidden, as it is in selection mode, even if the
  // window is not on screen.
  if (!btnFusionar->isVisibleTo(this) || !btnFusionar->isEnabled()) return;
  // Merging hides a customer: the same right as deleting one from the list.
  if (!ObtenerDerechos().Eliminar) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    return;
  }
  const QVariant id = ClaveActual();
  if (id.isNull() || id.toLongLong() == 0) return;
  const qint64 origen = id.toLongLong();
  const QString nombreOrigen = NombreFila(cdsDatos);

  // The clone has its own cursor and filter over the same rows, so searching in it moves neither
  // the list's selection nor its filter.
  TClientDataSet copia;
  copia.setObjectName(QStringLiteral("cdsFusionar"));
  copia.CloneCursor(cdsDatos);
  copia.SetFilter(QStringLiteral("ID <> %1").arg(origen));  // a key of the list, not typed text
  copia.SetFiltered(true);
  TWzBuscarFitxa buscar(this);
  buscar.Titol = _("Seleccione Cliente al que Fusionar");
  buscar.Dades = &copia;
  buscar.CampID = QStringLiteral("ID");
  buscar.MostrarCampID = false;
  QVariant elegido;
  buscar.BuscarModal(elegido);
  // Nothing chosen leaves the value null. The customer's own key is refused here too, although the
  // filter already leaves it out.
  if (elegido.isNull() || elegido.toLongLong() == origen) return;
  const qint64 destino = elegido.toLongLong();
  QString nombreDestino;
  // The name must be read before the clone is closed. If the row is not found, the question shows
  // the key with an empty name.
  if (copia.Locate(QStringLiteral("ID"), destino)) nombreDestino = NombreFila(&copia);
  copia.Close();

  const QString pregunta = SaltosLinea(
      {_("¿ Está seguro que desea fusionar estos dos clientes ?"), QString(),
       _("Desaparece: %1 (%2)").arg(nombreOrigen).arg(origen),
       _("Permanece: %1 (%2)").arg(nombreDestino).arg(destino)});
  // Up to this point nothing has been written, so refusing leaves both customers as they were.
  if (!Confirmar(pregunta)) return;

  QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion));
  QString error;
  {
    // The block ends the wait cursor before an error message is shown.
    TRelojEspera reloj;
    if (!db.transaction()) {
      error = db.lastError().text();
    } else {
      QSqlQuery q(db);
      if (!q.prepare(QStringLiteral("EXECUTE PROCEDURE CLI_Fusionar(:ORIGEN, :DESTINO)"))) {
        error = MensajeServidor(q.lastError());
      } else {
        q.bindValue(QStringLiteral(":ORIGEN"), origen);
        q.bindValue(QStringLiteral(":DESTINO"), destino);
        if (!q.exec()) error = MensajeServidor(q.lastError());
      }
      // The statement is released before the transaction ends, as a query still active can make
      // the commit fail.
      q.finish();
      // A failed commit fills error as well, so the next line rolls back for it just as for a
      // failed procedure.
      if (error.isEmpty() && !db.commit()) error = db.lastError().text();
      if (!error.isEmpty()) db.rollback();
    }
  }
  if (!error.isEmpty()) {
    MostrarError(error);
    return;
  }
  // The surviving key is passed on, because the other customer is the one merged away.
  FichaGuardada(QVariant(destino));
}
