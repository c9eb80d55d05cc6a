/*
 * Runs the customer card: one row of CL_CLIENTES with its relatives, documents and mailing
 * follow-up nested beneath it, plus read-only lists of the customer's sales, examinations and
 * other records. The constructor prepares the datasets before the controls that bind to them,
 * FormCreate() applies rights and settings, and RefrescarRelacionats() fills the lists whenever a
 * record is shown. Changes made from buttons first call PonerEnEdicion() and go on if the row is
 * really being edited, so they are saved or dropped with the card. Windows opened from here report
 * back through callbacks holding a QPointer, because the card may be closed by then.
 */
#include "customers/Clientes.h"

#include "customers/Clientes_Documentos.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/WebCam.h"

#include <optional>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "customers/Clientes_Audiologia.h"
#include "customers/Clientes_Conformidad.h"
#include "customers/Clientes_Tratamientos.h"
#include "customers/Clientes_V_Queratometria_Calculos.h"
#include "dataset/Field.h"
#include "platform/Ficheros.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "sales/core/Servicios.h"

namespace {

using DocumentosCliente::Etiquetas;
using DocumentosCliente::LeerFichero;
using DocumentosCliente::OrdenarColumnas;
using DocumentosCliente::TEtiquetas;

// Standard colours of the colour box, by the names stored in CLI_COLOR.
const std::pair<const char*, QColor>* Colores(int* n) {
  // CrearCabecera() pairs this table with NombresColores by index, so a colour is added to both at
  // the same position. clNone has an invalid QColor, which is drawn as a transparent swatch.
  static const std::pair<const char*, QColor> c[] = {
      {"clNone", QColor()},           {"clBlack", QColor(0, 0, 0)},       {"clMaroon", QColor(128, 0, 0)},
      {"clGreen", QColor(0, 128, 0)}, {"clOlive", QColor(128, 128, 0)},   {"clNavy", QColor(0, 0, 128)},
      {"clPurple", QColor(128, 0, 128)}, {"clTeal", QColor(0, 128, 128)}, {"clGray", QColor(128, 128, 128)},
      {"clSilver", QColor(192, 192, 192)}, {"clRed", QColor(255, 0, 0)},  {"clLime", QColor(0, 255, 0)},
      {"clYellow", QColor(255, 255, 0)}, {"clBlue", QColor(0, 0, 255)},   {"clFuchsia", QColor(255, 0, 255)},
      {"clAqua", QColor(0, 255, 255)}, {"clWhite", QColor(255, 255, 255)},
  };
  *n = int(std::size(c));
  return c;
}

// What the colour box shows, in the order of Colores().
const char* const NombresColores[] = {"Ninguno", "Negro", "Granate", "Verde", "Oliva", "Azul marino",
                                      "Púrpura", "Verde azulado", "Gris", "Plata", "Rojo", "Lima",
                                      "Amarillo", "Azul", "Fucsia", "Aguamarina", "Blanco"};

// The keratometry list: date, then per eye the lens's brand, base curve, diameter and power, and
// whether the record has fittings and checks.
const TEtiquetas kColumnasQueratometrias = {{"QUE_FECHA", "Fecha"},         {"OD_MARCA", "Gama OD"},
                                            {"QUE_PRD_OD_CURVA_BASE", "Radio OD"}, {"QUE_PRD_OD_DIAMETRO", "Ø OD"},
                                            {"OD_POTENCIA", "Potencia OD"},
                                            {"OI_MARCA", "Gama OI"},         {"QUE_PRD_OI_CURVA_BASE", "Radio OI"},
                                            {"QUE_PRD_OI_DIAMETRO", "Ø OI"},
                                            {"OI_POTENCIA", "Potencia OI"},
                                            {"ADAPTACIONES", "Adapt."},
                                            {"CONTROLES", "Controles"}};

// Both pairs of roles are set because an edit paints with Base and Text and a label with Window
// and WindowText. A label does not fill its background unless autoFillBackground is on.
void Pintar(QWidget* w, bool alerta) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, alerta ? Qt::red : Qt::white);
  p.setColor(QPalette::Window, alerta ? Qt::red : Qt::white);
  p.setColor(QPalette::Text, alerta ? Qt::white : Qt::black);
  p.setColor(QPalette::WindowText, alerta ? Qt::white : Qt::black);
  w->setAutoFillBackground(true);
  w->setPalette(p);
}

// A null amount gives an empty text, so that a missing price is not read as a price of zero.
QString Importe(const QVariant& v) { return v.isNull() ? QString() : FormatoEuros(VariantAMoneda(v)); }

}  // namespace

TfrmClientes::TfrmClientes(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmClientes"));
  setWindowTitle(_("Clientes"));
  TablaHistorico = 12;
  // The customer's prints open the print dialog (Clientes_Imprimir.cpp).
  btnImprimir->show();
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM CL_CLIENTES WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("CL_CLIENTES_AutoInc");
  // The age is worked out from the birth date and is not a column of the table; it is recalculated
  // with the record's other calculated fields.
  cdsDatos->AddCalcField(QStringLiteral("Edat"), TFieldType::ftInteger);
  cdsDatos->OnCalcFields = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("Edat"))->SetValue(EdadCliente(ds.FieldByName(QStringLiteral("CLI_FECHA_NAC"))->Value()));
  };
  // Each post stamps the current day at midnight, whatever was changed. The column is a date and
  // time, hence the explicit zero time.
  cdsDatos->BeforePost = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("CLI_FECHA_ACT"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  };
  auto nuevo = [this](const char* nombre, const QString& sql) { return NuevoDataSetFicha(nombre, sql); };

  // Rows edited inside the card: nested under the record, written in its one apply.
  cdsParientes = nuevo("cdsParientes",
                       QStringLiteral("SELECT P.PAR_ID, P.PAR_CLI_ID_A, P.PAR_CLI_ID_B, P.PAR_TIPO_RELACION, "
                                      "CAST(:ID AS BIGINT) AS PAR_CLI_ID_FICHA, C.CLI_TRATAMIENTO, "
                                      "C.CLI_NOMBRE_COMPLETO, C.CLI_EDAD "
                                      "FROM CL_RELACIONES_PARENTALES P JOIN CL_CLIENTES C ON C.ID = "
                                      "CASE WHEN P.PAR_CLI_ID_A = :ID THEN P.PAR_CLI_ID_B ELSE P.PAR_CLI_ID_A END "
                                      "WHERE P.PAR_CLI_ID_A = :ID OR P.PAR_CLI_ID_B = :ID ORDER BY P.PAR_ID"));
  // The query joins two tables, so the one to write and its key are named here. A relation is
  // stored once, with this customer on either side, and the CASE brings in the other person: a row
  // with A = 7 and B = 12 shows customer 12 on the card of 7, and customer 7 on the card of 12.
  cdsParientes->SetUpdateTableName(QStringLiteral("CL_RELACIONES_PARENTALES"));
  cdsParientes->SetKeyFields(QStringLiteral("PAR_ID"));
  // Without the data module or its list of relationship types the column is left out, and the
  // relatives can still be listed.
  if (dmData && dmData->Lookup(QStringLiteral("cdsTiposParentescos")))
    cdsParientes->AddLookupField(QStringLiteral("PTP_PARENTESCO"), TFieldType::ftString,
                                 QStringLiteral("PAR_TIPO_RELACION"), dmData->Lookup(QStringLiteral("cdsTiposParentescos")),
                                 QStringLiteral("PTP_ID"), QStringLiteral("PTP_PARENTESCO"), 50);
  // Linked by the computed column, which equals the card's ID in the rows read. Neither
  // PAR_CLI_ID_A nor PAR_CLI_ID_B would do, since the customer may be in one or the other.
  cdsDatos->AddDetail(cdsParientes, QStringLiteral("ID"), QStringLiteral("PAR_CLI_ID_FICHA"));

  cdsDocumentos = nuevo("cdsDocumentos", QStringLiteral("SELECT DOC_ID, DOC_CLI_ID, DOC_NOMBRE, DOC_OBSERVACIONES, "
                                                        "DOC_DOCUMENTO FROM CL_DOCUMENTO WHERE DOC_CLI_ID = :ID "
                                                        "ORDER BY DOC_ID"));
  cdsDocumentos->SetKeyFields(QStringLiteral("DOC_ID"));
  // The query brings the documents' contents too, so viewing or copying one later needs no further
  // read.
  cdsDatos->AddDetail(cdsDocumentos, QStringLiteral("ID"), QStringLiteral("DOC_CLI_ID"));

  cdsSeguimiento = nuevo("cdsSeguimiento", QStringLiteral("SELECT MCL_ID, MCL_CLI_ID, MCL_MAI_ID, MCL_RESPUESTA, "
                                                          "MCL_VENTA, MCL_DEVUELTO FROM CL_MAILINGS "
                                                          "WHERE MCL_CLI_ID = :ID ORDER BY MCL_ID"));
  cdsSeguimiento->SetKeyFields(QStringLiteral("MCL_ID"));
  cdsDatos->AddDetail(cdsSeguimiento, QStringLiteral("ID"), QStringLiteral("MCL_CLI_ID"));

  // Read-only views of the customer's sales documents.
  const QString ventas = QStringLiteral(
      "SELECT V.ID, V.VTA_FECHA, T.VTP_TIPO, V.VTA_CONCEPTO, E.EMP_NOMBRE_COMERCIAL, V.VTA_FAC_FECHA, "
      "V.VTA_FAC_NUMERO, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL, V.VTA_CERRADA, V.VTA_ENCARGO_FECHA_ENTREGA "
      "FROM VT_VENTAS V LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID LEFT JOIN AX_EMPRESAS E ON E.ID = V.ID_EMPRESA "
      "WHERE V.VTA_CLI_ID = :CLI_ID AND COALESCE(V.VTA_OCULTO, 0) = 0 AND ");
  // The shared text ends in AND, so each list has to add a condition of its own. It takes :CLI_ID,
  // which AbrirListas() sets, unlike the nested datasets, whose parameter is :ID.
  cdsPresupuestos = nuevo("cdsPresupuestos", ventas + QStringLiteral("V.VTA_PRESUPUESTO = 1 ORDER BY V.VTA_FECHA DESC, V.ID DESC"));
  cdsVentas = nuevo("cdsVentas", ventas + QStringLiteral("V.VTA_VENTA = 1 ORDER BY V.VTA_FECHA DESC, V.ID DESC"));
  // Cancelled sales are left out here, while the sales list above still shows them.
  cdsEncargos = nuevo("cdsEncargos", ventas + QStringLiteral("V.VTA_VENTA = 1 AND COALESCE(V.VTA_ANULADA, 0) = 0 AND "
                                                             "V.VTA_VTP_ID IN (1, 2, 3) ORDER BY V.VTA_FECHA DESC, V.ID DESC"));
  cdsEncargos->AddCalcField(QStringLiteral("ESTADO"), TFieldType::ftString, 20);
  // The state is not stored: an order without a delivery date is pending, and one with a date
  // counts as delivered, whatever the date is.
  cdsEncargos->OnCalcFields = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("ESTADO"))
        ->SetAsString(ds.FieldByName(QStringLiteral("VTA_ENCARGO_FECHA_ENTREGA"))->IsNull() ? _("Pendiente") : _("Entregado"));
  };
  cdsOptometrias = nuevo("cdsOptometrias", QStringLiteral(
      "SELECT O.ID, O.OPT_FECHA, E.EPL_NOMBRE_COMPLETO FROM CL_OPTOMETRIAS O "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = O.OPT_EPL_ID WHERE O.OPT_CLI_ID = :CLI_ID "
      "ORDER BY O.OPT_FECHA DESC, O.ID DESC"));
  // The two EXISTS give 1 or 0 so that the grid can draw them as check boxes. Records without a
  // date go to the end, and the higher ID comes first when dates are equal.
  cdsQueratometrias = nuevo("cdsQueratometrias", QStringLiteral(
      "SELECT Q.ID, Q.QUE_FECHA, Q.QUE_PROXIMA_VISITA, MD.MAR_MARCA AS OD_MARCA, Q.QUE_PRD_OD_CURVA_BASE, "
      "Q.QUE_PRD_OD_DIAMETRO, MI.MAR_MARCA AS OI_MARCA, Q.QUE_PRD_OI_CURVA_BASE, Q.QUE_PRD_OI_DIAMETRO, "
      "Q.QUE_PRD_OD_ESFERA, Q.QUE_PRD_OD_CILINDRO, Q.QUE_PRD_OD_EJE, Q.QUE_PRD_OI_ESFERA, Q.QUE_PRD_OI_CILINDRO, "
      "Q.QUE_PRD_OI_EJE, "
      "CASE WHEN EXISTS (SELECT 1 FROM CL_ADAPTACIONES A WHERE A.ADA_QUE_ID = Q.ID) THEN 1 ELSE 0 END AS ADAPTACIONES, "
      "CASE WHEN EXISTS (SELECT 1 FROM CC_CON_CONTACTOLOGIA C WHERE C.CON_QUE_ID = Q.ID) THEN 1 ELSE 0 END AS CONTROLES "
      "FROM CL_QUERATOMETRIAS Q LEFT JOIN PR_MARCAS MD ON MD.ID = Q.QUE_PRD_OD_MAR_ID "
      "LEFT JOIN PR_MARCAS MI ON MI.ID = Q.QUE_PRD_OI_MAR_ID WHERE Q.QUE_CLI_ID = :CLI_ID "
      "ORDER BY Q.QUE_FECHA DESC NULLS LAST, Q.ID DESC"));
  cdsQueratometrias->AddCalcField(QStringLiteral("OD_POTENCIA"), TFieldType::ftString, 40);
  cdsQueratometrias->AddCalcField(QStringLiteral("OI_POTENCIA"), TFieldType::ftString, 40);
  cdsQueratometrias->OnCalcFields = [](TClientDataSet& ds) {
    // Read at each calculation and not once, so the text follows the configured order of sphere,
    // cylinder and axis. Without the data module format 0 is used.
    const int formato = dmData ? dmData->Config().CFG_FORMATO_ESF_CIL_EJE() : 0;
    // One pass per eye, with the eye put into the column names: for OD, QUE_PRD_%1_ESFERA becomes
    // QUE_PRD_OD_ESFERA and the result goes to OD_POTENCIA.
    for (const char* o : {"OD", "OI"}) {
      auto v = [&](const char* c) { return ds.FieldByName(QString::fromLatin1(c).arg(QLatin1String(o)))->Value(); };
      ds.FieldByName(QLatin1String(o) + QStringLiteral("_POTENCIA"))
          ->SetValue(Queratometria::TextoPotenciaAdaptacion(v("QUE_PRD_%1_ESFERA"), v("QUE_PRD_%1_CILINDRO"),
                                                            v("QUE_PRD_%1_EJE"), formato, QLocale().decimalPoint().at(0)));
    }
  };
  cdsResumen = nuevo("cdsResumen", QStringLiteral("SELECT * FROM CLI_Resumen(:CLI_ID)"));
  cdsUltimaCompra = nuevo("cdsUltimaCompra", QStringLiteral("SELECT * FROM CLI_UltimaCompra(:CLI_ID)"));
  // An in-memory list with no query behind it. It is created empty here, so that the combo can
  // bind to its columns, and filled in FormCreate().
  cdsCorporativos = new TClientDataSet(this);
  cdsCorporativos->AddField(QStringLiteral("ID"), TFieldType::ftLargeint);
  cdsCorporativos->AddField(QStringLiteral("CLI_NOMBRE_COMPLETO"), TFieldType::ftString, 151);
  cdsCorporativos->CreateDataSet();

  wzBuscarExistente = new TWzBuscarFitxa(this);
  wzBuscarCP = new TWzBuscarFitxa(this);

  // This layout has to exist first: CrearCabecera() and CrearPaginas() take it from Cuerpo() and
  // cast it to QVBoxLayout. The buttons of the lists are connected last, once the pages have made
  // them.
  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  l->setSpacing(4);
  CrearCabecera(Cuerpo());
  CrearPaginas();
  ConectarBotonesListas();
  setAcceptDrops(true);
  resize(1200, 740);
}

TfrmClientes::~TfrmClientes() {
  // The notice registered in FormCreate() is withdrawn. A negative number means that none was
  // registered, as when the card is destroyed before FormCreate() has run.
  if (avisoAperturas_ >= 0) QuitarAvisoAperturas(avisoAperturas_);
}

// --- layout ------------------------------------------------------------------------------------

void TfrmClientes::CrearCabecera(QWidget* padre) {
  auto* l = static_cast<QVBoxLayout*>(padre->layout());
  lblCabecera = new QLabel(_("Datos Personales"), padre);
  lblCabecera->setObjectName(QStringLiteral("lblCabecera"));
  QFont f = lblCabecera->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  lblCabecera->setFont(f);
  l->addWidget(lblCabecera);

  auto* g = new QGridLayout();
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(3);
  // Creates the edit, binds it to its column and stores it in the member passed by reference, all
  // in one expression that can go straight into the grid.
  auto edit = [&](TWzEditAvancat*& e, const char* nombre, const char* campo) {
    return e = CrearControl<TWzEditAvancat>(padre, nombre, dsDatos, QString::fromLatin1(campo));
  };
  auto etiqueta = [&](const char* texto) { return new QLabel(_(texto), padre); };
  auto lookup = [&](TWzLookupComboAvancat*& c, const char* nombre, const char* campo, TClientDataSet* lista,
                    const char* clave, const char* texto) {
    c = new TWzLookupComboAvancat(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    // The list is null when the data module is missing. The combo is still bound to its column,
    // without choices to pick from.
    if (lista) c->SetLista(lista, QString::fromLatin1(clave), QString::fromLatin1(texto));
    c->SetDataSource(dsDatos, QString::fromLatin1(campo));
    return c;
  };
  TClientDataSet* idiomas = dmData ? dmData->Lookup(QStringLiteral("cdsIdiomas")) : nullptr;
  TClientDataSet* tarifas = dmData ? dmData->Lookup(QStringLiteral("cdsTarifas")) : nullptr;

  g->addWidget(etiqueta("Código"), 0, 0);
  g->addWidget(edit(txtCodigo, "txtCodigo", "ID"), 0, 1);
  // The ID is given by the database's numbering and not by the user.
  txtCodigo->setReadOnly(true);
  g->addWidget(etiqueta("Tratamiento"), 0, 2);
  auto* tr = new QHBoxLayout();
  cmbTratamiento = new TWzComboAvancat(padre);
  cmbTratamiento->setObjectName(QStringLiteral("cmbTratamiento"));
  cmbTratamiento->setEditable(false);
  // Filled before the combo is bound, so that the choices are there when the field's value is
  // first shown.
  LlenarTratamientos();
  cmbTratamiento->SetDataSource(dsDatos, QStringLiteral("CLI_TRATAMIENTO"));
  btnTratamientos = new QPushButton(QStringLiteral("..."), padre);
  btnTratamientos->setObjectName(QStringLiteral("btnTratamientos"));
  btnTratamientos->setToolTip(_("Editar Tratamientos"));
  btnTratamientos->setFixedWidth(28);
  connect(btnTratamientos, &QPushButton::clicked, this, [this] { EditarTratamientos(); });
  tr->addWidget(cmbTratamiento, 1);
  tr->addWidget(btnTratamientos);
  g->addLayout(tr, 0, 3);
  g->addWidget(etiqueta("Referencia Óptica"), 0, 4);
  g->addWidget(edit(txtCodigoExtendido, "txtCodigoExtendido", "CLI_CODIGO_EXTENDIDO"), 0, 5);
  g->addWidget(etiqueta("NIF"), 0, 6);
  g->addWidget(edit(txtNIF, "txtNIF", "CLI_NIF"), 0, 7);

  g->addWidget(etiqueta("Nombre"), 1, 0);
  g->addWidget(edit(txtNombre, "txtNombre", "CLI_NOMBRE"), 1, 1);
  CampoInicial = txtNombre;  // a new customer is typed from the name
  g->addWidget(etiqueta("Apellidos"), 1, 2);
  g->addWidget(edit(txtApellidos, "txtApellidos", "CLI_APELLIDOS"), 1, 3, 1, 3);
  g->addWidget(etiqueta("Nacimiento"), 1, 6);
  auto* nac = new QHBoxLayout();
  dtpNacimiento = new TWzDataAvancat(padre);
  dtpNacimiento->setObjectName(QStringLiteral("dtpNacimiento"));
  dtpNacimiento->SetDataSource(dsDatos, QStringLiteral("CLI_FECHA_NAC"));
  nac->addWidget(dtpNacimiento, 1);
  nac->addWidget(new QLabel(_("Edad"), padre));
  auto* edad = new TWzEditAvancat(padre);
  edad->setObjectName(QStringLiteral("txtEdad"));
  edad->SetDataSource(dsDatos, QStringLiteral("Edat"));
  // The field is calculated from the birth date, so there is nothing to type in it.
  edad->setReadOnly(true);
  edad->setFixedWidth(40);
  txtEdad = edad;
  nac->addWidget(edad);
  g->addLayout(nac, 1, 7);

  g->addWidget(etiqueta("Dirección"), 2, 0);
  g->addWidget(edit(txtDireccion, "txtDireccion", "CLI_DIRECCION"), 2, 1, 1, 3);
  g->addWidget(etiqueta("Código Postal"), 2, 4);
  g->addWidget(edit(txtCP, "txtCP", "CLI_CP"), 2, 5);
  // A postal code has five characters at most; a change of the field starts the search for its
  // town.
  txtCP->setMaxLength(5);
  g->addWidget(etiqueta("Población"), 2, 6);
  g->addWidget(edit(txtPoblacion, "txtPoblacion", "CLI_POBLACION"), 2, 7);

  g->addWidget(etiqueta("Provincia"), 3, 0);
  g->addWidget(edit(txtProvincia, "txtProvincia", "CLI_PROVINCIA"), 3, 1);
  g->addWidget(etiqueta("País"), 3, 2);
  g->addWidget(edit(txtPais, "txtPais", "CLI_PAIS"), 3, 3);
  g->addWidget(etiqueta("Telf."), 3, 4);
  g->addWidget(edit(txtTelf1, "txtTelf1", "CLI_TELF1"), 3, 5);
  g->addWidget(etiqueta("Móvil"), 3, 6);
  g->addWidget(edit(txtMovil, "txtMovil", "CLI_MOVIL"), 3, 7);

  g->addWidget(etiqueta("e-Mail"), 4, 0);
  g->addWidget(edit(txtEmail, "txtEmail", "CLI_EMAIL"), 4, 1);
  g->addWidget(etiqueta("Idioma"), 4, 2);
  g->addWidget(lookup(cmbIdioma, "cmbIdioma", "CLI_IDI_ID", idiomas, "IDI_ID", "IDI_IDIOMA"), 4, 3);
  g->addWidget(etiqueta("Tarifa Ventas"), 4, 4);
  g->addWidget(lookup(cmbTarifa, "cmbTarifa", "CLI_TAR_ID", tarifas, "TAR_ID", "TAR_TARIFA"), 4, 5);
  g->addWidget(etiqueta("Fecha de Actualización"), 4, 6);
  g->addWidget(edit(txtFechaAct, "txtFechaAct", "CLI_FECHA_ACT"), 4, 7);
  // BeforePost writes this date, so a typed one would be overwritten.
  txtFechaAct->setReadOnly(true);
  for (int c : {1, 3, 5, 7}) g->setColumnStretch(c, 1);
  l->addLayout(g);


  lblEstado = new QLabel(padre);
  lblEstado->setObjectName(QStringLiteral("lblEstado"));
  QFont fe = lblEstado->font();
  fe.setBold(true);
  lblEstado->setFont(fe);
  l->addWidget(lblEstado);

  auto* an = new QHBoxLayout();
  an->addWidget(new QLabel(_("Anotación"), padre));
  edit(txtAnotacion, "txtAnotacion", "CLI_ANOTACION");
  an->addWidget(txtAnotacion, 1);
  cmbColor = new QComboBox(padre);
  cmbColor->setObjectName(QStringLiteral("cmbColor"));
  int n = 0;
  const auto* colores = Colores(&n);
  for (int i = 0; i < n; ++i) {
    QPixmap px(14, 14);
    px.fill(colores[i].second.isValid() ? colores[i].second : QColor(Qt::transparent));
    // The stored name, such as clRed, goes with the item as data. That is what ColorElegido()
    // writes and what RefrescarRelacionats() looks for, so the visible text can be translated
    // freely.
    cmbColor->addItem(QIcon(px), _(NombresColores[i]), QString::fromLatin1(colores[i].first));
  }
  // activated is emitted for the user's choice and not for setCurrentIndex(). Loading a record can
  // therefore select its colour without putting the card in edit.
  connect(cmbColor, qOverload<int>(&QComboBox::activated), this, [this](int i) { ColorElegido(i); });
  an->addWidget(cmbColor);
  l->addLayout(an);
}

// The new page starts with its buttons disabled and kept in BotonesPendientes; later code picks
// one out by its text, connects it and takes it off that list. The names share their ending: the
// page tabVentas gets the grid grdVentas. With no button texts the page holds just the grid, and
// the caller may insert a button row above it.
QWidget* TfrmClientes::CrearPaginaLista(const QString& titulo, TGridDatos*& grid, const QStringList& botones) {
  auto* p = new QWidget(pgcClientes);
  p->setObjectName(QStringLiteral("tab") + TGridDatos::NombreClave(titulo).remove(QLatin1Char(' ')));
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(2, 2, 2, 2);
  if (!botones.isEmpty()) {
    auto* b = new QHBoxLayout();
    for (const QString& t : botones) {
      auto* btn = new QPushButton(t, p);
      btn->setEnabled(false);  // their documents open in subsystems not built yet
      BotonesPendientes.push_back(btn);
      b->addWidget(btn);
    }
    b->addStretch();
    l->addLayout(b);
  }
  grid = new TGridDatos(p);
  grid->setObjectName(QStringLiteral("grd") + p->objectName().mid(3));
  l->addWidget(grid, 1);
  pgcClientes->addTab(p, titulo);
  return p;
}

// Pages are added in the order in which the tabs appear. Other methods find a page by its
// translated title, so a title changed here has to be changed in ResaltarPaginas() and in the
// calls to Pagina() as well.
void TfrmClientes::CrearPaginas() {
  auto* l = static_cast<QVBoxLayout*>(Cuerpo()->layout());
  pgcClientes = new QTabWidget(Cuerpo());
  pgcClientes->setObjectName(QStringLiteral("pgcClientes"));
  pgcClientes->setUsesScrollButtons(true);
  l->addWidget(pgcClientes, 1);

  CrearPaginaLista(_("Presupuestos"), grdPresupuestos,
                   {_("Añadir nuevo Presupuesto"), _("Editar Presupuesto Seleccionado"),
                    _("Duplicar Presupuesto Seleccionado"), _("Eliminar")});
  QWidget* ventas = CrearPaginaLista(_("Ventas"), grdVentas,
                                     {_("Añadir nueva Venta"), _("Editar Venta Seleccionada"),
                                      _("Duplicar Venta Seleccionada"), _("Anular la Venta Seleccionada"),
                                      _("Eliminar")});
  auto* pie = new QHBoxLayout();
  pie->addStretch();
  pie->addWidget(new QLabel(_("Importe Pendiente de Pago"), ventas));
  lblImportePendiente = new QLabel(ventas);
  lblImportePendiente->setObjectName(QStringLiteral("lblImportePendiente"));
  lblImportePendiente->setMinimumWidth(110);
  lblImportePendiente->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pie->addWidget(lblImportePendiente);
  // The page's layout is the QVBoxLayout made by CrearPaginaLista(), and the footer goes below the
  // grid.
  static_cast<QVBoxLayout*>(ventas->layout())->addLayout(pie);
  CrearPaginaLista(_("Facturas"), grdFacturas, {_("Añadir nueva Factura"), _("Editar Factura Seleccionada"),
                                                 _("Duplicar Factura Seleccionada"), _("Abonar Factura Seleccionada"),
                                                 _("Eliminar")});
  // Adds below the list the check that stops the reminders of that kind of record, bound to a
  // column of the customer's row.
  auto controles = [this](QWidget* p, const char* campo) {
    auto* c = new TWzCheckAvancat(_("No enviar Controles"), p);
    c->setObjectName(QStringLiteral("chk") + QString::fromLatin1(campo));
    c->SetDataSource(dsDatos, QString::fromLatin1(campo));
    static_cast<QVBoxLayout*>(p->layout())->addWidget(c);
  };
  controles(CrearPaginaLista(_("Optometrías"), grdOptometrias,
                                    {_("Añadir nueva Optometría"), _("Editar Optometría Seleccionada"), _("Eliminar")}),
            "CLI_MAI_OPTOMETRIAS");
  // The examination card exists: its "new" button and the list's double click open it.
  for (auto it = BotonesPendientes.begin(); it != BotonesPendientes.end(); ++it)
    if ((*it)->text() == _("Añadir nueva Optometría")) {
      // The button is found by its text, which has to match the one given to CrearPaginaLista()
      // above: the pointer is used afterwards without a check.
      btnNuevaOptometria = *it;
      // The loop ends right after the erase, since erasing from the container leaves the iterator
      // invalid.
      BotonesPendientes.erase(it);
      break;
    }
  btnNuevaOptometria->setObjectName(QStringLiteral("btnNuevaOptometria"));
  // The sales document opens through its service: a new sale or quotation of this customer,
  // its type asked, with the customer's list as navigation and its refresh as callback.
  auto documento = [this](const QString& texto, const char* nombre, bool venta) -> QPushButton* {
    // The same search as above, but a text that is not found gives a null pointer, which
    // FormCreate() checks before it touches the button.
    QPushButton* b = nullptr;
    for (auto it = BotonesPendientes.begin(); it != BotonesPendientes.end(); ++it)
      if ((*it)->text() == texto) {
        b = *it;
        BotonesPendientes.erase(it);
        break;
      }
    if (!b) return nullptr;
    b->setObjectName(QString::fromLatin1(nombre));
    connect(b, &QPushButton::clicked, this, [this, venta] {
      EjecutarProtegido([this, venta] {
        // The service is looked up at the click and not when the page is built, so one registered
        // later works too; an empty one makes the click do nothing.
        const auto& servicio = venta ? Ventas::Servicios().CreateVenta : Ventas::Servicios().CreatePresupuesto;
        if (!servicio) return;
        if (!Guardar(true)) return;  // the document needs the customer as saved
        // Called after the save and before the window is created, under the name of the action
        // that matches the kind of document.
        CargarDerechosAccion(venta ? QStringLiteral("actClientes_Gestion#Ventas")
                                   : QStringLiteral("actClientes_Gestion#Presupuestos"));
        // The customer's key travels with the request, and the callback reads the sales lists
        // again if this card is still open.
        servicio(nullptr, -1, QVariant(Clave()), [c = QPointer<TfrmClientes>(this)] { if (c) c->RefrescarVentas(); },
                 venta ? cdsVentas : cdsPresupuestos, -1, -1);
      });
    });
    return b;
  };
  btnNuevaVenta = documento(_("Añadir nueva Venta"), "btnNuevaVenta", true);
  btnNuevoPresupuesto = documento(_("Añadir nuevo Presupuesto"), "btnNuevoPresupuesto", false);
  connect(btnNuevaOptometria, &QPushButton::clicked, this, [this] {
    EjecutarProtegido([this] {
      // A refused save stops here, and the card keeps what was typed.
      if (!Guardar(true)) return;  // the examination needs the row
      CargarDerechosAccion(QStringLiteral("actClientes_Gestion#Optometrias"));
      // The window is created with the list as its navigation and with a callback that runs after
      // it saves; its two requests to this card are connected straight afterwards.
      ConectarVentaGafas(
          TfrmClientes_Optometria::CreateNuevaOptometria(nullptr, Clave(), RecargarOptometrias(), cdsOptometrias));
    });
  });
  controles(CrearPaginaLista(_("Lentes de Contacto"), grdQueratometrias,
                            {_("Añadir nueva Queratometría"), _("Editar Queratometría Seleccionada"), _("Eliminar")}),
            "CLI_MAI_QUERATOMETRIAS");
  // The query gives 1 or 0 in these two columns, and the grid shows them as checks.
  grdQueratometrias->SetCasilla(QStringLiteral("ADAPTACIONES"));
  grdQueratometrias->SetCasilla(QStringLiteral("CONTROLES"));
  controles(CrearPaginaLista(_("Audiometrías"), grdAudiometrias,
                             {_("Añadir nueva Audiometría"), _("Editar Audiometría Seleccionada"), _("Eliminar")}),
            "CLI_MAI_AUDIOMETRIAS");
  ConectarAudiometrias();
  pgcClientes->addTab(CrearPaginaAudiologia(), _("Ficha Audiológica"));
  CrearPaginaLista(_("Encargos"), grdEncargos, {});

  auto* hc = new QWidget(pgcClientes);
  hc->setObjectName(QStringLiteral("tabHistoriaClinica"));
  auto* hg = new QGridLayout(hc);
  const std::pair<const char*, const char*> memos[] = {
      {"CLI_HST_CLINICA_DOLORES_CABEZA", "Dolores de Cabeza"}, {"CLI_HST_CLINICA_DIABETIS", "Diabetes"},
      {"CLI_HST_CLINICA_TENSION", "Tensión"}, {"CLI_HST_CLINICA_CARDIOVASCULAR", "Problemas Cardiovasculares"},
      {"CLI_HST_CLINICA_OTROS", "Otros"}, {"CLI_HST_CLINICA_MEDICACION", "Medicación"}};
  // Six boxes in two rows of three: box 4 goes to row 1, column 1. ResaltarPaginas() tests the
  // same six columns to mark the page, so a new one has to be added there too.
  for (int i = 0; i < 6; ++i) {
    auto* box = new QGroupBox(_(memos[i].second), hc);
    auto* bl = new QVBoxLayout(box);
    auto* m = new TWzMemoAvancat(box);
    m->setObjectName(QStringLiteral("mem") + QString::fromLatin1(memos[i].first));
    m->SetDataSource(dsDatos, QString::fromLatin1(memos[i].first));
    bl->addWidget(m);
    hg->addWidget(box, i / 3, i % 3);
  }
  pgcClientes->addTab(hc, _("Historia Clínica"));

  CrearPaginaLista(_("Promociones"), grdPromociones, {_("Imprimir la Promoción seleccionada"), _("Eliminar")});
  auto* rep = new QWidget(pgcClientes);
  pgcClientes->addTab(rep, _("Reparaciones"));
  // The page keeps its place among the tabs but is hidden and disabled.
  pgcClientes->setTabVisible(pgcClientes->indexOf(rep), false);
  pgcClientes->setTabEnabled(pgcClientes->indexOf(rep), false);

  QWidget* seg = CrearPaginaLista(_("Seguimiento de Clientes"), grdSeguimiento, {});
  chkNoMailings = new TWzCheckAvancat(_("No enviar Mailings"), seg);
  chkNoMailings->setObjectName(QStringLiteral("chkNoMailings"));
  // A tick here means that no mailings are sent. The same column is set to 1 when a mailing of the
  // follow-up list is marked as returned.
  chkNoMailings->SetDataSource(dsDatos, QStringLiteral("CLI_MAILINGS"));
  static_cast<QVBoxLayout*>(seg->layout())->addWidget(chkNoMailings);
  // The follow-up flags and the documents' notes are typed in the grids and saved with the card.
  for (const char* c : {"MCL_RESPUESTA", "MCL_VENTA", "MCL_DEVUELTO"}) grdSeguimiento->SetCasilla(QString::fromLatin1(c));
  // Editable for its three checks; AbrirListas() makes the mailing's number read-only once the
  // dataset is open.
  grdSeguimiento->SetEditable(true);
  grdSeguimiento->SetPermiteAnadirFilas(false);  // its rows are made by the mailings
  grdSeguimiento->SetDataSet(cdsSeguimiento);

  CrearPaginaLista(_("Citas"), grdCitas, {_("Añadir nueva Cita"), _("Editar la Cita Seleccionada"), _("Eliminar")});
  ConectarCitas();

  QWidget* par = CrearPaginaLista(_("Parientes"), grdParientes, {});
  auto* pb = new QHBoxLayout();
  btnAnadirPariente = new QPushButton(_("Añadir Pariente"), par);
  btnAnadirPariente->setObjectName(QStringLiteral("btnAnadirPariente"));
  btnEditarPariente = new QPushButton(_("Editar Pariente Seleccionado"), par);
  btnEditarPariente->setObjectName(QStringLiteral("btnEditarPariente"));
  btnEliminarPariente = new QPushButton(_("Eliminar Pariente"), par);
  btnEliminarPariente->setObjectName(QStringLiteral("btnEliminarPariente"));
  for (QPushButton* b : {btnAnadirPariente, btnEditarPariente, btnEliminarPariente}) pb->addWidget(b);
  pb->addStretch();
  // The page was made without buttons of its own, so position 0 puts this row above the grid.
  static_cast<QVBoxLayout*>(par->layout())->insertLayout(0, pb);
  connect(btnAnadirPariente, &QPushButton::clicked, this, [this] {
    if (!Servicios().Clientes.ElegirCliente) return;
    // An existing customer already has its row, and the relation waits for the card's save; just a
    // new one has to be stored before choosing.
    if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;  // the relation needs the row
    // The choice arrives later through the callback, which does nothing if the card has been
    // closed meanwhile.
    Servicios().Clientes.ElegirCliente(this, [destino = QPointer<TfrmClientes>(this)](qint64 id, const QString& texto) {
      if (destino) destino->ParienteSeleccionado(id, texto);
    });
  });
  connect(btnEditarPariente, &QPushButton::clicked, this, [this] { EditarPariente(); });
  // Activating a row of the grid does the same as the edit button.
  connect(grdParientes, &TGridDatos::Activada, this, [this] { EditarPariente(); });
  connect(btnEliminarPariente, &QPushButton::clicked, this, [this] { EliminarPariente(); });
  grdParientes->SetDataSet(cdsParientes);

  QWidget* doc = CrearPaginaLista(_("Documentación"), grdDocumentos, {});
  auto* db = new QHBoxLayout();
  btnAdjuntarDocumento = new QPushButton(_("Adjuntar Documento"), doc);
  btnAdjuntarDocumento->setObjectName(QStringLiteral("btnAdjuntarDocumento"));
  btnVerDocumento = new QPushButton(_("Ver/Editar Documento Seleccionado"), doc);
  btnVerDocumento->setObjectName(QStringLiteral("btnVerDocumento"));
  btnGuardarDocumento = new QPushButton(_("Guardar Copia del Documento Adjunto"), doc);
  btnGuardarDocumento->setObjectName(QStringLiteral("btnGuardarDocumento"));
  btnEliminarDocumento = new QPushButton(_("Eliminar Documento"), doc);
  btnEliminarDocumento->setObjectName(QStringLiteral("btnEliminarDocumento"));
  for (QPushButton* b : {btnAdjuntarDocumento, btnVerDocumento, btnGuardarDocumento, btnEliminarDocumento})
    db->addWidget(b);
  db->addStretch();
  // Placed above the grid, as on the relatives' page.
  static_cast<QVBoxLayout*>(doc->layout())->insertLayout(0, db);
  connect(btnAdjuntarDocumento, &QPushButton::clicked, this, [this] {
    // An empty name means that the dialog was cancelled.
    const QString f = ElegirFichero(_("Seleccione Documento a Adjuntar"), QString(), false, QString());
    if (!f.isEmpty()) AdjuntarDocumento(f);
  });
  connect(btnVerDocumento, &QPushButton::clicked, this, [this] { VerDocumento(); });
  connect(grdDocumentos, &TGridDatos::Activada, this, [this] { VerDocumento(); });
  connect(btnGuardarDocumento, &QPushButton::clicked, this, [this] { GuardarCopiaDocumento(); });
  connect(btnEliminarDocumento, &QPushButton::clicked, this, [this] { EliminarDocumento(); });
  // Editable for the remarks. The document's name is kept read-only by NombreDocumentoFijo(), and
  // FormCreate() makes the grid editable or not according to the modify right.
  grdDocumentos->SetEditable(true);
  grdDocumentos->SetPermiteAnadirFilas(false);  // a document is added by attaching its file
  grdDocumentos->SetDataSet(cdsDocumentos);

  pgcClientes->addTab(CrearPaginaSecundarios(), _("Datos Secundarios"));
  auto* com = new QWidget(pgcClientes);
  com->setObjectName(QStringLiteral("tabComentarios"));
  auto* cl = new QVBoxLayout(com);
  auto* memCom = new TWzMemoAvancat(com);
  memCom->setObjectName(QStringLiteral("memComentarios"));
  memCom->SetDataSource(dsDatos, QStringLiteral("CLI_COMENTARIOS"));
  cl->addWidget(memCom);
  pgcClientes->addTab(com, _("Comentarios"));
  pgcClientes->addTab(CrearPaginaUltimaCompra(), _("Última Compra"));

  // Attached here for the first time, with the datasets still closed; AbrirListas() attaches them
  // again when their columns are known.
  grdPresupuestos->SetDataSet(cdsPresupuestos);
  grdVentas->SetDataSet(cdsVentas);
  grdEncargos->SetDataSet(cdsEncargos);
}

QWidget* TfrmClientes::CrearPaginaAudiologia() {
  auto* p = new QWidget(pgcClientes);
  p->setObjectName(QStringLiteral("tabFichaAudiologica"));
  auto* l = new QVBoxLayout(p);
  auto* cab = new QHBoxLayout();
  cab->addWidget(new QLabel(_("Audioprotesista"), p));
  cmbAudioprotesista = new TWzLookupComboAvancat(p);
  cmbAudioprotesista->setObjectName(QStringLiteral("cmbAudioprotesista"));
  // The combo takes the shared list of employees; without it the stored value has no list to be
  // chosen from.
  if (dmData && dmData->cdsEmpleados)
    cmbAudioprotesista->SetLista(dmData->cdsEmpleados, QStringLiteral("ID"), QStringLiteral("EPL_NOMBRE_COMPLETO"));
  cmbAudioprotesista->SetDataSource(dsDatos, QStringLiteral("CLI_AUD_EPL_ID"));
  cab->addWidget(cmbAudioprotesista);
  cab->addStretch();
  l->addLayout(cab);
  auto* sub = new QTabWidget(p);
  sub->setObjectName(QStringLiteral("pgcAudiologia"));
  l->addWidget(sub, 1);
  // Four sub-pages, each a row of group boxes filled in column order.
  const std::vector<std::pair<const char*, std::vector<QString>>> paginas = {
      {"Visita", {"Motivo de la visita", "Procedencia de la visita", "Tipo de Paciente"}},
      {"Anamnesis", {"Cuando empezó a notar la falta de audición", "Anamnesis"}},
      {"Implicaciones", {"Datos Particulares", "Implicaciones/Síntomas", "Comprensión palabras"}},
      {"Usuario de audíofono", {"Usuario de audíofono", "Notas"}},
  };
  for (const auto& [nombre, grupos] : paginas) {
    auto* pag = new QWidget(sub);
    auto* fila = new QHBoxLayout(pag);
    for (const QString& grupo : grupos) {
      // The notes box carries no title, but its group name is still what selects its fields below.
      auto* box = new QGroupBox(grupo == QLatin1String("Notas") ? QString() : _(grupo), pag);
      auto* g = new QGridLayout(box);
      g->setVerticalSpacing(1);
      // The next free row, and for the paired checks the half of the row that comes next. Both
      // start again in each box.
      int fila_ = 0, col = 0;
      // Two ways of laying out checks: in the groups with grades three consecutive fields share a
      // row, and in Anamnesis two do. The other groups go down one per row.
      const bool grados = grupo.startsWith(QLatin1String("Implicaciones")) || grupo.startsWith(QLatin1String("Compren"));
      const bool pares = grupo == QLatin1String("Anamnesis");
      // The letters head columns 1 to 3; column 0 is left for the name of the situation.
      if (grados)
        for (int i = 0; i < 3; ++i) g->addWidget(new QLabel(QString(QLatin1Char("BRM"[i])), box), fila_, 1 + i);
      if (grados) ++fila_;
      for (const TCampoAudiologia& c : CamposAudiologia()) {
        // The whole table of fields is walked for each box and those of other groups are skipped.
        // The order of the table therefore decides the position of each control, and the layouts
        // below rely on it.
        if (grupo != QString::fromUtf8(c.grupo)) continue;
        const QString col_ = QString::fromLatin1(c.columna);
        const QString titulo = _(c.titulo);
        switch (c.tipo) {
          case TCampoAudiologia::Marca: {
            if (grados) {
              // "TV Volumen B": one row per situation, one column per grade
              const QString grado = titulo.right(1);
              // The last letter chooses the column: B gives 1, R gives 2 and M gives 3. For "TV
              // Volumen B" the label is "TV Volumen", written with the B, and the row advances
              // after the M, so the three fields have to follow one another in that order.
              const int gcol = 1 + QStringLiteral("BRM").indexOf(grado);
              if (gcol == 1) g->addWidget(new QLabel(titulo.chopped(2), box), fila_, 0);
              auto* chk = new TWzCheckAvancat(QString(), box);
              chk->setObjectName(QStringLiteral("chk") + col_);
              chk->setToolTip(titulo);
              chk->SetDataSource(dsDatos, col_);
              g->addWidget(chk, fila_, gcol);
              if (gcol == 3) ++fila_;
            } else if (pares) {
              // The last word of the title is the answer and the words before it are the question.
              // A title of the form "one two three" gives the label "one two" and a check called
              // "three". The first of the pair writes the label and goes to column 1; the second
              // goes to column 2 and closes the row.
              const bool segundo = col > 0;
              const QString pregunta = titulo.section(QLatin1Char(' '), 0, -2);
              if (!segundo) g->addWidget(new QLabel(pregunta, box), fila_, 0);
              auto* chk = new TWzCheckAvancat(titulo.section(QLatin1Char(' '), -1), box);
              chk->setObjectName(QStringLiteral("chk") + col_);
              chk->SetDataSource(dsDatos, col_);
              g->addWidget(chk, fila_, 1 + col);
              col = segundo ? 0 : 1;
              if (segundo) ++fila_;
            } else {
              auto* chk = new TWzCheckAvancat(titulo, box);
              chk->setObjectName(QStringLiteral("chk") + col_);
              chk->SetDataSource(dsDatos, col_);
              // Twelve checks to a column, each two grid columns wide: number 5 goes to row 5,
              // column 0, and number 13 to row 1, column 2.
              g->addWidget(chk, fila_ % 12, fila_ / 12 * 2, 1, 2);
              ++fila_;
            }
            break;
          }
          case TCampoAudiologia::Texto: {
            // This text column is chosen from a short list with a blank entry, instead of being
            // typed.
            if (col_ == QLatin1String("CLI_AUD_ANAM_OIDO_MEJOR")) {
              auto* cb = new TWzComboAvancat(box);
              cb->setObjectName(QStringLiteral("cmb") + col_);
              cb->addItems({QString(), _("Igual"), _("O.D."), _("O.I.")});
              cb->SetDataSource(dsDatos, col_);
              g->addWidget(new QLabel(titulo, box), fila_, 0);
              g->addWidget(cb, fila_++, 1, 1, 2);
              break;
            }
            auto* e = new TWzEditAvancat(box);
            e->setObjectName(QStringLiteral("txt") + col_);
            e->SetDataSource(dsDatos, col_);
            // Without a title the edit starts in the first column of its block; with one, the
            // label takes column 0 and the edit the two after it.
            if (titulo.isEmpty()) {
              const int n = fila_++;  // rows of 12 in two columns of boxes unless `pares`
              g->addWidget(e, pares ? n : n % 12, pares ? 0 : n / 12 * 2, 1, 3);
            } else {
              g->addWidget(new QLabel(titulo, box), fila_, 0);
              g->addWidget(e, fila_++, 1, 1, 2);
            }
            break;
          }
          case TCampoAudiologia::Memo: {
            auto* m = new TWzMemoAvancat(box);
            m->setObjectName(QStringLiteral("mem") + col_);
            m->SetDataSource(dsDatos, col_);
            m->setMaximumHeight(70);
            // The title takes a row of its own above the memo, since both span the full width.
            if (!titulo.isEmpty()) g->addWidget(new QLabel(titulo, box), fila_++, 0, 1, 4);
            g->addWidget(m, fila_++, 0, 1, 4);
            break;
          }
          case TCampoAudiologia::Empleado: break;  // in the page header
        }
      }
      // The row after the last one takes the spare height, which keeps the controls together at
      // the top of the box.
      g->setRowStretch(g->rowCount(), 1);
      fila->addWidget(box);
    }
    sub->addTab(pag, _(nombre));
  }
  return p;
}

QWidget* TfrmClientes::CrearPaginaSecundarios() {
  auto* p = new QWidget(pgcClientes);
  p->setObjectName(QStringLiteral("tabDatosSecundarios"));
  auto* h = new QHBoxLayout(p);
  auto* datos = new QGroupBox(p);
  auto* f = new QFormLayout(datos);
  f->setVerticalSpacing(3);
  auto edit = [&](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(datos, nombre, dsDatos, QString::fromLatin1(campo));
  };
  auto* civil = new TWzComboAvancat(datos);
  civil->setObjectName(QStringLiteral("cmbEstadoCivil"));
  // Editable, so a marital status outside the list can still be typed.
  civil->setEditable(true);
  civil->addItems({QString(), _("Casado/a"), _("Soltero/a"), _("Viudo/a")});
  civil->SetDataSource(dsDatos, QStringLiteral("CLI_ESTADO_CIVIL"));
  f->addRow(_("Estado Civil"), civil);
  f->addRow(_("Profesión"), edit("txtProfesion", "CLI_PROFESION"));
  auto* emp = new QHBoxLayout();
  emp->addWidget(edit("txtEmpresa", "CLI_EMPRESA"), 2);
  emp->addWidget(new QLabel(_("Teléfono"), datos));
  emp->addWidget(edit("txtEmpresaTelf", "CLI_EMPRESA_TELF"), 1);
  f->addRow(_("Empresa"), emp);
  f->addRow(_("Lugar Nacimiento"), edit("txtLugarNac", "CLI_LUGAR_NAC"));
  f->addRow(_("Aficiones"), edit("txtAficiones", "CLI_AFICIONES"));
  f->addRow(_("WEB"), edit("txtWeb", "CLI_WEB"));
  cmbCorporativo = new TWzLookupComboAvancat(datos);
  cmbCorporativo->setObjectName(QStringLiteral("cmbCorporativo"));
  // The list has its columns but no rows yet; FormCreate() fills it.
  cmbCorporativo->SetLista(cdsCorporativos, QStringLiteral("ID"), QStringLiteral("CLI_NOMBRE_COMPLETO"));
  cmbCorporativo->SetDataSource(dsDatos, QStringLiteral("CLI_CC_ID"));
  f->addRow(_("C.Corporativo"), cmbCorporativo);
  cmbTipoFacturacion = new TWzLookupComboAvancat(datos);
  cmbTipoFacturacion->setObjectName(QStringLiteral("cmbTipoFacturacion"));
  if (TClientDataSet* t = dmData ? dmData->Lookup(QStringLiteral("cdsTiposFacturacion")) : nullptr)
    cmbTipoFacturacion->SetLista(t, QStringLiteral("FTP_ID"), QStringLiteral("FTP_TIPO_FACTURACION"));
  cmbTipoFacturacion->SetDataSource(dsDatos, QStringLiteral("CLI_FACTURACION_TIPO_FTP_ID"));
  // The label is kept in a member because FormCreate() hides it together with the combo.
  lblTipoFacturacion = new QLabel(_("Tipo Facturación"), datos);
  f->addRow(lblTipoFacturacion, cmbTipoFacturacion);
  h->addWidget(datos, 3);

  auto* foto = new QGroupBox(p);
  auto* fl = new QVBoxLayout(foto);
  imgFoto = new QLabel(foto);
  imgFoto->setObjectName(QStringLiteral("imgFoto"));
  // A fixed size, because ActualizarFoto() scales the picture to the label's size.
  imgFoto->setFixedSize(160, 200);
  imgFoto->setFrameShape(QFrame::StyledPanel);
  imgFoto->setAlignment(Qt::AlignCenter);
  fl->addWidget(imgFoto, 0, Qt::AlignHCenter);
  // Makes a button, stores it in the member passed by reference and adds it to the layout given,
  // for the photo's box and the consent's alike.
  auto boton = [&](QPushButton*& b, const char* nombre, const char* texto, QWidget* padre, QLayout* lay) {
    b = new QPushButton(_(texto), padre);
    b->setObjectName(QString::fromLatin1(nombre));
    lay->addWidget(b);
  };
  boton(btnSeleccionarFoto, "btnSeleccionarFoto", "Seleccionar Foto Cliente (formato *.jpg)", foto, fl);
  boton(btnQuitarFoto, "btnQuitarFoto", "Quitar Foto Cliente", foto, fl);
  boton(btnCapturarFoto, "btnCapturarFoto", "Capturar Foto", foto, fl);
  boton(btnZoomFoto, "btnZoomFoto", "Zoom Foto (aumentar tamaño)", foto, fl);
  fl->addStretch();
  connect(btnSeleccionarFoto, &QPushButton::clicked, this, [this] { SeleccionarFoto(); });
  connect(btnQuitarFoto, &QPushButton::clicked, this, [this] { QuitarFoto(); });
  connect(btnCapturarFoto, &QPushButton::clicked, this, [this] {
    // The picture may arrive after the card is closed, hence the guarded pointer.
    TfrmWebCam::Create(this, [c = QPointer<TfrmClientes>(this)](const QImage& img) {
      if (c) c->FotoCapturada(img);
    });
  });
  h->addWidget(foto, 1);

  auto* lopd = new QGroupBox(_("Protección de Datos"), p);
  auto* ll = new QFormLayout(lopd);
  auto* conf = new TWzDataAvancat(lopd);
  conf->setObjectName(QStringLiteral("dtpConformidad"));
  conf->SetDataSource(dsDatos, QStringLiteral("CLI_LOPD_FECHA_CONFORMIDAD"));
  ll->addRow(_("Conformidad"), conf);
  txtRepresentanteLegal = new TWzEditAvancat(lopd);
  txtRepresentanteLegal->setObjectName(QStringLiteral("txtRepresentanteLegal"));
  txtRepresentanteLegal->SetDataSource(dsDatos, QStringLiteral("CLI_LOPD_REPRESENTANTE_LEGAL"));
  ll->addRow(_("Representante Legal"), txtRepresentanteLegal);
  txtRepresentanteNIF = new TWzEditAvancat(lopd);
  txtRepresentanteNIF->setObjectName(QStringLiteral("txtRepresentanteNIF"));
  txtRepresentanteNIF->SetDataSource(dsDatos, QStringLiteral("CLI_LOPD_REPRESENTANTE_NIF"));
  ll->addRow(_("NIF"), txtRepresentanteNIF);
  auto* bl = new QVBoxLayout();
  boton(btnAdjuntarLOPD, "btnAdjuntarLOPD", "Adjuntar Documento de Conformidad LOPD", lopd, bl);
  boton(btnVerLOPD, "btnVerLOPD", "Visualizar Documento de Conformidad LOPD", lopd, bl);
  boton(btnExportarLOPD, "btnExportarLOPD", "Exportar Documento de Conformidad LOPD", lopd, bl);
  boton(btnEliminarLOPD, "btnEliminarLOPD", "Eliminar Documento de Conformidad LOPD", lopd, bl);
  boton(btnFirmaLOPD, "btnFirmaLOPD", "Firma electrónica Documento de Conformidad LOPD", lopd, bl);
  ll->addRow(bl);
  connect(btnAdjuntarLOPD, &QPushButton::clicked, this, [this] { AdjuntarLOPD(); });
  connect(btnExportarLOPD, &QPushButton::clicked, this, [this] { ExportarLOPD(); });
  connect(btnEliminarLOPD, &QPushButton::clicked, this, [this] { EliminarLOPD(); });
  connect(btnFirmaLOPD, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { FirmarLOPD(); }); });
  connect(btnVerLOPD, &QPushButton::clicked, this, [this] {
    // Taken from the dataset and not from the database, so a document attached but not saved yet
    // can be viewed too.
    const QByteArray b = cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_BINARIO"))->Value().toByteArray();
    if (b.isEmpty()) return;
    // Cut down to the bare file name, so a path kept in the column cannot lead out of the
    // temporary folder. An empty name is replaced by a fixed one.
    QString nombre = QFileInfo(cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_NOMBRE"))->AsString()).fileName();
    if (nombre.isEmpty()) nombre = QStringLiteral("LOPD");
    // A signed consent is personal data: it goes to a folder only this user can read, and is
    // removed with it once the user is done.
    QTemporaryDir carpeta(QDir(QDir::tempPath()).filePath(QStringLiteral("Lentora-XXXXXX")));
    // An empty path stands for a folder that could not be made, and joins the same error branch as
    // a failed write.
    const QString ruta = carpeta.isValid() ? carpeta.filePath(nombre) : QString();
    QString error;
    if (ruta.isEmpty() || !Plataforma::GuardarBytes(ruta, b, &error)) {
      MostrarError(_("No se ha podido escribir el archivo: ") + nombre + (error.isEmpty() ? QString() : SaltosLinea(2) + error));
      return;
    }
    QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // openUrl() returns while the other program is still reading. The notice holds this function
    // until the user accepts, and after that the folder goes out of scope and is deleted with the
    // copy in it.
    if (Confirmar(_("¿ Desea abrir el archivo: ") + nombre + QStringLiteral(" ?")) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(ruta)))
      MostrarAviso(_("Pulse Aceptar cuando haya terminado con el documento: ") + nombre);
  });
  h->addWidget(lopd, 2);
  return p;
}

QWidget* TfrmClientes::CrearPaginaUltimaCompra() {
  auto* p = new QWidget(pgcClientes);
  p->setObjectName(QStringLiteral("tabUltimaCompra"));
  auto* h = new QHBoxLayout(p);
  // The labels are passed as addresses of the card's members: each is created here beside its
  // caption, and ActualizarUltimaCompra() fills it later.
  auto grupo = [&](QGroupBox*& g, const char* titulo, std::vector<std::pair<const char*, QLabel**>> filas) {
    g = new QGroupBox(_(titulo), p);
    auto* f = new QFormLayout(g);
    for (auto& [t, lbl] : filas) {
      *lbl = new QLabel(g);
      f->addRow(_(t), *lbl);
    }
    h->addWidget(g);
  };
  grupo(grpGafas, "Gafa",
        {{"Montura", &lblGafaMontura}, {"Lente Derecha", &lblGafaLenteOD}, {"Lente Izquierda", &lblGafaLenteOI},
         {"Total", &lblGafaTotal}});
  grupo(grpLentillas, "Lentilla",
        {{"Lente Derecha", &lblLentillaOD}, {"Lente Izquierda", &lblLentillaOI}, {"Total", &lblLentillaTotal}});
  grpGafas->setObjectName(QStringLiteral("grpGafas"));
  grpLentillas->setObjectName(QStringLiteral("grpLentillas"));
  h->addStretch();
  return p;
}

// --- opening and loading -------------------------------------------------------------------------

void TfrmClientes::FormCreate() {
  // The base class runs first, since the rights are consulted below.
  TfrmFicha::FormCreate();
  const QString inicial = dmData ? PestanyaInicialClientes(dmData->Config().CFG_CLIENTES_PESTANYA()) : _("Ventas");
  // A configured title that matches no page leaves the first tab selected.
  if (QWidget* w = Pagina(inicial)) pgcClientes->setCurrentWidget(w);
  // The billing type is shown when the tax depends on it, which is also when Validar() demands it.
  lblTipoFacturacion->setVisible(IvaPorTipoCliente);
  cmbTipoFacturacion->setVisible(IvaPorTipoCliente);
  // The corporate customers: none first, then the cached list.
  cdsCorporativos->Append();
  // This first row has no ID, so choosing it leaves the customer without a corporate client.
  cdsCorporativos->FieldByName(QStringLiteral("CLI_NOMBRE_COMPLETO"))->SetAsString(_("(Ninguno)"));
  cdsCorporativos->Post();
  if (TClientDataSet* cc = dmData ? dmData->Lookup(QStringLiteral("cdsClientesCorporativos")) : nullptr) {
    if (cc->Active())
      for (int r = 0; r < cc->RecordCount(); ++r) {
        // The cached list is read by row number instead of moving through it, so the copy does not
        // depend on its current row.
        cdsCorporativos->Append();
        cdsCorporativos->FieldByName(QStringLiteral("ID"))->SetValue(cc->ValueAt(r, cc->FieldByName(QStringLiteral("ID"))->Index()));
        cdsCorporativos->FieldByName(QStringLiteral("CLI_NOMBRE_COMPLETO"))
            ->SetValue(cc->ValueAt(r, cc->FieldByName(QStringLiteral("CLI_NOMBRE_COMPLETO"))->Index()));
        cdsCorporativos->Post();
      }
  }
  // The rows just added become the list's starting data and are not kept as pending changes.
  cdsCorporativos->MergeChangeLog();
  // Deleting inside the card's own lists needs the modify right.
  for (QPushButton* b : {btnEliminarPariente, btnEliminarDocumento, btnQuitarFoto, btnAnadirPariente, btnAdjuntarDocumento,
                         btnSeleccionarFoto, btnAdjuntarLOPD, btnEliminarLOPD, btnCapturarFoto})
    b->setEnabled(Derechos.Modificar);
  // After the loop above, which has just set this button from the right alone: adding a relative
  // also needs the service that chooses a customer.
  btnAnadirPariente->setEnabled(Derechos.Modificar && bool(Servicios().Clientes.ElegirCliente));
  btnNuevaOptometria->setEnabled(Derechos.Modificar);
  // The pointer is null if the button was not found by its text; the button is disabled while
  // nobody offers the service.
  if (btnNuevaVenta) btnNuevaVenta->setEnabled(bool(Ventas::Servicios().CreateVenta));
  if (btnNuevoPresupuesto) btnNuevoPresupuesto->setEnabled(bool(Ventas::Servicios().CreatePresupuesto));
  ActualizarBotonesListas();
  // Buttons whose window registers later come alive then.
  ActualizarBotonFirma();
  // The number returned is kept for the destructor. The pointer is tested before each call, as the
  // first one might lead to the card being closed.
  avisoAperturas_ = AvisarCambiosAperturas([c = QPointer<TfrmClientes>(this)](const QString&) {
    if (c) c->ActualizarBotonesListas();
    if (c) c->ActualizarBotonFirma();
  });
  btnTratamientos->setEnabled(Derechos.Modificar);
  // Without the modify right the documents' notes are not typed over.
  grdDocumentos->SetEditable(Derechos.Modificar);
}

void TfrmClientes::cdsDatosAfterOpen() {
  // The handlers are set here because the fields are looked up once the dataset is open; one that
  // is not found is skipped.
  if (TField* cp = cdsDatos->FindField(QStringLiteral("CLI_CP"))) cp->OnChange = [this](TField&) { BuscarCodigoPostal(); };
  // The duplicate search follows each entered name; after the change, since a pick reopens the record.
  for (const char* n : {"CLI_NOMBRE", "CLI_APELLIDOS"})
    if (TField* f = cdsDatos->FindField(QString::fromLatin1(n)))
      f->OnChange = [this](TField&) { QTimer::singleShot(0, this, [this] { BuscarExistente(); }); };
  if (TField* fn = cdsDatos->FindField(QStringLiteral("CLI_FECHA_NAC")))
    fn->OnChange = [this](TField&) { ResaltarPaginas(); };
  if (TField* e = cdsDatos->FindField(QStringLiteral("Edat"))) e->SetDisplayLabel(_("Edad"));
  if (TField* d = cdsSeguimiento->FindField(QStringLiteral("MCL_DEVUELTO")))
    d->OnChange = [this](TField& f) {
      // A returned mailing: no more mailings to that address.
      if (f.AsInteger() != 1) return;
      // The tick is on the follow-up row but the flag belongs to the customer, so the card has to
      // be in edit to take it. Clearing the tick later leaves CLI_MAILINGS as it is.
      PonerEnEdicion();
      if (cdsDatos->Editing()) cdsDatos->FieldByName(QStringLiteral("CLI_MAILINGS"))->SetAsInteger(1);
    };
  TfrmFicha::cdsDatosAfterOpen();
}

void TfrmClientes::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // The configured language is offered for a new customer; zero or less means that there is none.
  if (dmData && dmData->Config().CFG_IDI_ID() > 0)
    cdsDatos->FieldByName(QStringLiteral("CLI_IDI_ID"))->SetValue(dmData->Config().CFG_IDI_ID());
  // Forgotten with the new record, so the same name typed again for another customer is searched
  // again.
  ultimaBusqueda_.clear();
}

// After an examination is saved the customer's list of examinations is read again.
void TfrmClientes::ConectarVentaGafas(TfrmClientes_Optometria* optometria) {
  // The creation may give no window, and then there is nothing to connect.
  if (!optometria) return;
  // The examination asks its card for two things, a sale of glasses and the enlarged photo, and
  // each request is dropped if the card is gone.
  optometria->AlVenderGafas = [c = QPointer<TfrmClientes>(this)](qint64 idOptometria) {
    if (c) c->VentaDesdeOptometria(idOptometria);
  };
  optometria->AlCalcularDistancias = [c = QPointer<TfrmClientes>(this)] {
    if (c) c->ZoomFoto();
  };
}

// The callback handed to the examination windows, which may outlive this card.
TfrmFicha::TAlGuardar TfrmClientes::RecargarOptometrias() {
  return [destino = QPointer<TfrmClientes>(this)] {
    if (destino) destino->OptometriaGuardada();
  };
}

void TfrmClientes::AbrirListas() {
  const qint64 id = Clave();
  const std::pair<TGridDatos*, TClientDataSet*> vistas[] = {
      {grdPresupuestos, cdsPresupuestos}, {grdVentas, cdsVentas},         {grdEncargos, cdsEncargos},
      {grdOptometrias, cdsOptometrias},   {grdFacturas, cdsFacturas},         {grdPromociones, cdsPromociones},
      {grdQueratometrias, cdsQueratometrias}};
  for (TClientDataSet* ds : {cdsPresupuestos, cdsVentas, cdsEncargos, cdsOptometrias, cdsFacturas, cdsPromociones, cdsResumen,
                             cdsUltimaCompra, cdsQueratometrias}) {
    // Closed before the parameter changes, so that Open() runs the query again for this customer.
    ds->Close();
    ds->ParamByName(QStringLiteral("CLI_ID")).SetValue(id);
    // Guarded one by one: a list that fails shows its error and stays closed, and those after it
    // are still opened.
    try {
      ds->Open();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  // These tables serve twice, for the captions here and for the order of the columns further down,
  // so moving an entry moves its column.
  const TEtiquetas presupuestos = {{"VTA_FECHA", "Fecha"}, {"VTP_TIPO", "Tipo"}, {"VTA_CONCEPTO", "Concepto"},
                                   {"EMP_NOMBRE_COMERCIAL", "Óptica"}, {"VTA_IMPORTE_TOTAL", "Importe"}};
  const TEtiquetas ventas = {{"VTP_TIPO", "Tipo"}, {"VTA_FECHA", "Fecha Venta"}, {"VTA_CONCEPTO", "Concepto"},
                             {"ID", "Núm. Venta"}, {"VTA_FAC_FECHA", "Fecha Factura"}, {"VTA_FAC_NUMERO", "Núm. Factura"},
                             {"VTA_IMPORTE_PENDIENTE", "Pte. Pago"}, {"VTA_IMPORTE_TOTAL", "Importe"}};
  const TEtiquetas encargos = {{"VTA_FECHA", "Fecha Venta"}, {"ID", "Núm. Venta"}, {"VTP_TIPO", "Tipo Venta"},
                               {"ESTADO", "Estado"}, {"VTA_IMPORTE_PENDIENTE", "Importe Pendiente"}};
  Etiquetas(cdsPresupuestos, presupuestos);
  Etiquetas(cdsVentas, ventas);
  Etiquetas(cdsEncargos, encargos);
  Etiquetas(cdsOptometrias, {{"OPT_FECHA", "Fecha"}, {"EPL_NOMBRE_COMPLETO", "Optometrista"}});
  Etiquetas(cdsQueratometrias, kColumnasQueratometrias);
  Etiquetas(cdsFacturas, {{"FAC_FECHA", "Fecha"}, {"FAC_NUMERO", "Número"}, {"FAC_CONCEPTO", "Concepto"},
                          {"FAC_NOMBRE", "Facturado a"}, {"EMP_NOMBRE_COMERCIAL", "Óptica"}, {"FAC_IMPORTE_TOTAL", "Importe"}});
  Etiquetas(cdsPromociones, {{"ID", "Código"}, {"PRM_CONCEPTO", "Promoción"}, {"PRD_PVP", "Importe"},
                             {"PRD_PROM_PORCENTAJE_FIJO", "%"}, {"PRD_PROM_FECHA", "Emisión"}, {"PRD_PROM_VALIDEZ", "Validez"},
                             {"CONSUMO", "Consumo"}});
  const TEtiquetas parientes = {{"CLI_TRATAMIENTO", "Tratamiento"}, {"CLI_NOMBRE_COMPLETO", "Cliente"},
                                {"PTP_PARENTESCO", "Parentesco"}, {"CLI_EDAD", "Edad"}};
  Etiquetas(cdsParientes, parientes);
  Etiquetas(cdsDocumentos, DocumentosCliente::ColumnasDocumentos());
  // Set again after each load, since the read-only mark is placed on the field of the open
  // dataset.
  NombreDocumentoFijo(true);
  Etiquetas(cdsSeguimiento, {{"MCL_MAI_ID", "Mailing"}, {"MCL_RESPUESTA", "Respuesta"}, {"MCL_VENTA", "Venta"},
                             {"MCL_DEVUELTO", "Devuelto"}});
  // The grid is editable for its checks, and the number of the mailing must not be typed over.
  if (TField* m = cdsSeguimiento->FindField(QStringLiteral("MCL_MAI_ID"))) m->SetReadOnly(true);
  // Attached again to take in the columns the lists now show.
  for (const auto& [g, ds] : vistas) {
    g->SetDataSet(ds);
    // The same widths are asked of each grid in the table, whether or not its list has the column.
    g->SetAnchoColumna(QStringLiteral("VTA_CONCEPTO"), 320);
    g->SetAnchoColumna(QStringLiteral("FAC_CONCEPTO"), 320);
    g->SetAnchoColumna(QStringLiteral("VTP_TIPO"), 140);
  }
  // Attached again as well: reloading the columns under a live model left the header with the
  // earlier columns, shown blank.
  for (TGridDatos* g : {grdParientes, grdDocumentos, grdSeguimiento})
    if (TClientDataSet* ds = g->DataSet()) g->SetDataSet(ds);
  // Grouping and the order of columns come after the grids are attached again, because they act on
  // the columns that the grids have just taken.
  grdVentas->Agrupar({QStringLiteral("VTP_TIPO")});
  grdVentas->ExpandirTodo();
  OrdenarColumnas(grdPresupuestos, presupuestos);
  OrdenarColumnas(grdVentas, ventas);
  OrdenarColumnas(grdEncargos, encargos);
  OrdenarColumnas(grdParientes, parientes);
  OrdenarColumnas(grdQueratometrias, kColumnasQueratometrias);
}

void TfrmClientes::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  // With no record open there is no customer to read lists for.
  if (!cdsDatos->Active()) return;
  TRelojEspera reloj;
  // A throw below must not leave the duplicate check and the postal-code look-up off for good.
  const QScopedValueRollback<bool> cargando(cargando_, true);
  ActualizarBotonesLOPD();
  ActualizarFoto();
  // The lists are opened before LeerResumen() and ActualizarUltimaCompra(), which read two of the
  // datasets opened here, and before ResaltarPaginas(), which looks at which of them have rows.
  AbrirListas();
  AbrirAudiometrias();
  AbrirCitas();
  LeerResumen();
  ActualizarUltimaCompra();
  int n = 0;
  const auto* colores = Colores(&n);
  // White is chosen first, so an empty or unknown stored colour shows as white instead of keeping
  // the colour of the previous customer.
  cmbColor->setCurrentIndex(cmbColor->findData(QStringLiteral("clWhite")));
  const QString color = cdsDatos->FieldByName(QStringLiteral("CLI_COLOR"))->AsString();
  for (int i = 0; i < n; ++i)
    if (color == QLatin1String(colores[i].first)) cmbColor->setCurrentIndex(i);
  ResaltarPaginas();
  // The loading is over at this point and not at the end of the method: the note shown below is a
  // message, and it should find the searches working and the wait cursor gone. The guard then
  // restores the value from before the call.
  cargando_ = false;
  reloj.Soltar();
  ActualizarAnotacion();
}

void TfrmClientes::LeerResumen() {
  // Reset first: when the query failed or returned no row, the card shows zeros and no dates
  // instead of the previous customer's figures.
  resumen_ = TResumenCliente();
  if (cdsResumen->Active() && !cdsResumen->IsEmpty()) {
    resumen_.ptesEntrega = cdsResumen->FieldByName(QStringLiteral("PTESENTREGA"))->AsInteger();
    resumen_.importePte = cdsResumen->FieldByName(QStringLiteral("IMPORTEPTE"))->AsMoney();
    resumen_.ultimaOptometria = cdsResumen->FieldByName(QStringLiteral("ULTIMAOPTOMETRIA"))->AsDateTime();
    resumen_.ultimaQueratometria = cdsResumen->FieldByName(QStringLiteral("ULTIMAQUERATOMETRIA"))->AsDateTime();
    resumen_.ultimaContactologia = cdsResumen->FieldByName(QStringLiteral("ULTIMACONTACTOLOGIA"))->AsDateTime();
  }
  lblImportePendiente->setText(FormatoEuros(resumen_.importePte));
  // Red when something is owed; a balance of zero or below stays white.
  Pintar(lblImportePendiente, resumen_.importePte > Money());
  ActualizarEstado();
}

void TfrmClientes::ActualizarEstado() { lblEstado->setText(TextoEstadoCliente(resumen_)); }

void TfrmClientes::ActualizarAnotacion() {
  const QString a = cdsDatos->FieldByName(QStringLiteral("CLI_ANOTACION"))->AsString().trimmed();
  // A note of spaces alone counts as no note. A real one is painted red and also shown as a
  // message, unless sinAnotacion_ silences the message.
  Pintar(txtAnotacion, !a.isEmpty());
  if (!a.isEmpty() && !sinAnotacion_) MostrarAviso(a);
}

void TfrmClientes::ActualizarFoto() {
  // Cleared before the data is examined, so a customer without a photo does not keep the previous
  // one.
  imgFoto->clear();
  const QByteArray b = cdsDatos->FieldByName(QStringLiteral("CLI_FOTO"))->Value().toByteArray();
  if (b.isEmpty()) return;
  QImage img;
  // Tried as a JPEG first and then by its content, so a picture stored in another format is still
  // shown.
  if (!img.loadFromData(b, "JPG") && !img.loadFromData(b)) {
    imgFoto->setText(_("Foto no válida"));
    return;
  }
  imgFoto->setPixmap(QPixmap::fromImage(img.scaled(imgFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmClientes::ActualizarBotonesLOPD() {
  // The stored bytes decide and not the name: without content there is nothing to view, export or
  // delete. Deleting needs the modify right as well.
  const bool hay = !cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_BINARIO"))->Value().toByteArray().isEmpty();
  btnVerLOPD->setEnabled(hay);
  btnExportarLOPD->setEnabled(hay);
  btnEliminarLOPD->setEnabled(hay && Derechos.Modificar);
}

void TfrmClientes::ActualizarUltimaCompra() {
  // Gives a null value if the query is closed, has no row or lacks the column, so the lines below
  // need no checks of their own.
  auto v = [this](const char* c) {
    TField* f = cdsUltimaCompra->Active() && !cdsUltimaCompra->IsEmpty() ? cdsUltimaCompra->FindField(QString::fromLatin1(c)) : nullptr;
    return f ? f->Value() : QVariant();
  };
  // A name followed by three spaces and its price. Without a name the line is empty, even if there
  // is a price; with a name and no price just the name and the spaces remain.
  auto linea = [&](const char* n, const char* i) {
    const QString t = v(n).toString();
    return t.isEmpty() ? QString() : t + QStringLiteral("   ") + Importe(v(i));
  };
  const QVariant gafa = v("GAFA_FECHA"), lentilla = v("LENTILLA_FECHA");
  // The title carries the date of the last purchase, and stays the plain word when there has been
  // none.
  grpGafas->setTitle(gafa.isNull() ? _("Gafa") : _("Gafas ") + gafa.toDate().toString(QStringLiteral("dd/MM/yyyy")));
  grpLentillas->setTitle(lentilla.isNull() ? _("Lentilla")
                                           : _("Lentillas ") + lentilla.toDate().toString(QStringLiteral("dd/MM/yyyy")));
  lblGafaMontura->setText(linea("GAFA_MONTURA", "GAFA_MONTURA_IMPORTE"));
  lblGafaLenteOD->setText(linea("GAFA_LENTE_OD", "GAFA_LENTE_OD_IMPORTE"));
  lblGafaLenteOI->setText(linea("GAFA_LENTE_OI", "GAFA_LENTE_OI_IMPORTE"));
  lblGafaTotal->setText(Importe(v("GAFA_IMPORTE")));
  lblLentillaOD->setText(linea("LENTILLA_OD", "LENTILLA_OD_IMPORTE"));
  lblLentillaOI->setText(linea("LENTILLA_OI", "LENTILLA_OI_IMPORTE"));
  lblLentillaTotal->setText(Importe(v("LENTILLA_IMPORTE")));
}

// Marks the tabs that hold something, so that the user sees them without opening each page. Lists
// count by their rows, free text by what is left after trimming, and the rest by the columns
// tested below. It reads the datasets as they are, so it is called again after a change to the
// lists or the record.
void TfrmClientes::ResaltarPaginas() {
  auto marcar = [this](const QString& titulo, bool si) { DocumentosCliente::MarcarPagina(pgcClientes, titulo, si); };
  auto filas = [](TClientDataSet* ds) { return ds->Active() && !ds->IsEmpty(); };
  auto texto = [this](const char* c) { return !cdsDatos->FieldByName(QString::fromLatin1(c))->AsString().trimmed().isEmpty(); };
  marcar(_("Presupuestos"), filas(cdsPresupuestos));
  marcar(_("Ventas"), filas(cdsVentas));
  marcar(_("Facturas"), filas(cdsFacturas));
  marcar(_("Promociones"), filas(cdsPromociones));
  marcar(_("Optometrías"), filas(cdsOptometrias));
  marcar(_("Lentes de Contacto"), filas(cdsQueratometrias));
  marcar(_("Audiometrías"), filas(cdsAudiometrias));
  marcar(_("Encargos"), filas(cdsEncargos));
  marcar(_("Seguimiento de Clientes"), filas(cdsSeguimiento));
  // This dataset is tested for null as well, unlike the others.
  marcar(_("Citas"), cdsCitas && filas(cdsCitas));
  marcar(_("Parientes"), filas(cdsParientes));
  marcar(_("Documentación"), filas(cdsDocumentos));
  bool historia = false;
  // One filled answer among the six is enough to mark the page.
  for (const char* c : {"CLI_HST_CLINICA_DOLORES_CABEZA", "CLI_HST_CLINICA_DIABETIS", "CLI_HST_CLINICA_TENSION",
                        "CLI_HST_CLINICA_CARDIOVASCULAR", "CLI_HST_CLINICA_OTROS", "CLI_HST_CLINICA_MEDICACION"})
    historia |= texto(c);
  marcar(_("Historia Clínica"), historia);
  marcar(_("Datos Secundarios"),
         !cdsDatos->FieldByName(QStringLiteral("CLI_FOTO"))->Value().toByteArray().isEmpty() ||
             cdsDatos->FieldByName(QStringLiteral("CLI_CC_ID"))->AsLargeInt() != 0 ||
             !cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_FECHA_CONFORMIDAD"))->IsNull() ||
             texto("CLI_LOPD_REPRESENTANTE_LEGAL") || texto("CLI_LOPD_REPRESENTANTE_NIF"));
  marcar(_("Comentarios"), texto("CLI_COMENTARIOS"));
  marcar(_("Última Compra"), cdsUltimaCompra->Active() && !cdsUltimaCompra->IsEmpty() &&
                                 (!cdsUltimaCompra->FieldByName(QStringLiteral("GAFA_FECHA"))->IsNull() ||
                                  !cdsUltimaCompra->FieldByName(QStringLiteral("LENTILLA_FECHA"))->IsNull()));
}

QWidget* TfrmClientes::Pagina(const QString& titulo) const { return DocumentosCliente::Pagina(pgcClientes, titulo); }

void TfrmClientes::RefrescarVentas() {
  // The callback of a sales document may come when the card has no record open.
  if (!cdsDatos->Active()) return;
  // The outstanding amount and the last purchase come from datasets that this call opens again, so
  // they are shown after it.
  AbrirListas();
  LeerResumen();
  ActualizarUltimaCompra();
  ResaltarPaginas();
}

// --- checks and saving ---------------------------------------------------------------------------

bool TfrmClientes::Validar() {
  // The base class's checks come first, and its refusal is final.
  if (!TfrmFicha::Validar()) return false;
  // A value of 0 stands for no billing type. The check applies while the record is being edited; a
  // card that is just being looked at is not stopped.
  if (IvaPorTipoCliente && cdsDatos->Active() && cdsDatos->Editing() &&
      cdsDatos->FieldByName(QStringLiteral("CLI_FACTURACION_TIPO_FTP_ID"))->AsLargeInt() == 0) {
    MostrarAviso(_("Por favor, especifique su Tipo de Facturación por defecto"));
    // The page is brought forward before the focus is given, as the combo may be on a hidden tab.
    pgcClientes->setCurrentWidget(Pagina(_("Datos Secundarios")));
    cmbTipoFacturacion->setFocus();
    return false;
  }
  return true;
}

// Rows still being typed in the three nested lists are posted first, since a row in edit is not
// yet among the changes to apply. A merged customer then stops the save before anything is sent.
bool TfrmClientes::GrabarDatos() {
  // Documents, relatives and follow-up rows go with the customer row in one apply: a refused
  // customer leaves none of them written.
  for (TClientDataSet* d : {cdsDocumentos, cdsParientes, cdsSeguimiento})
    if (d->Editing()) d->Post();
  // Merged into another customer since the card read it: the row is hidden and its documents
  // and relatives went to the kept customer. The database refuses the row itself; the rows of
  // the card's lists are refused here with it, and the typed values stay in the card.
  if (const QString aviso = AvisoFusionado(); !aviso.isEmpty()) {
    MostrarAviso(aviso);
    return false;
  }
  return TfrmFicha::GrabarDatos();
}

// An empty text means that the save may go on. The customer's row is read again from the database,
// because the merge may have been made elsewhere after this card loaded it.
QString TfrmClientes::AvisoFusionado() const {
  const qint64 id = Clave();
  // A new customer without a key cannot have been merged.
  if (id <= 0) return {};
  // The second argument keeps this call from opening the connection by itself.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("SELECT C.CLI_FUSIONADO_EN, TRIM(K.CLI_NOMBRE_COMPLETO) FROM CL_CLIENTES C "
                                "LEFT JOIN CL_CLIENTES K ON K.ID = C.CLI_FUSIONADO_EN "
                                "WHERE C.ID = ? AND COALESCE(C.CLI_OCULTO, 0) <> 0")))
    return {};  // the save meets the same failure and says it
  q.addBindValue(id);
  // No row means that the customer is not hidden. Hidden but with no destination is not a merge
  // either, and gives no notice.
  if (!q.exec() || !q.next() || q.value(0).isNull()) return {};
  const qint64 destino = q.value(0).toLongLong();
  QString nombre = q.value(1).toString();
  if (nombre.isEmpty()) nombre = _("el cliente %1").arg(destino);
  // Both values are replaced in a single call, so a name that happens to contain %2 is not altered
  // by the second replacement. %1 appears twice in the text and takes the name in both places.
  return _("Este cliente se ha fusionado con %1 (%2): los cambios no se han guardado. Abra la ficha de %1.")
      .arg(nombre, QString::number(destino));
}

// Does nothing while the record is already being edited or inserted. A refusal is shown as a
// message and not thrown on, so callers test Editing() afterwards before they write.
void TfrmClientes::PonerEnEdicion() {
  if (cdsDatos->State() != TDataSetState::dsBrowse) return;
  try {
    cdsDatos->Edit();
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromStdString(e.what()));
  }
}

// --- duplicates and postal codes ----------------------------------------------------------------

void TfrmClientes::BuscarExistente() {
  // Just a new customer is compared with the existing ones, and not while a record is being
  // loaded.
  if (cargando_ || !cdsDatos->Active() || cdsDatos->State() != TDataSetState::dsInsert) return;
  const QString nombre = cdsDatos->FieldByName(QStringLiteral("CLI_NOMBRE"))->AsString().trimmed();
  const QString apellidos = cdsDatos->FieldByName(QStringLiteral("CLI_APELLIDOS"))->AsString().trimmed();
  // The search waits until both names have been typed.
  if (nombre.isEmpty() || apellidos.isEmpty()) return;
  // The line break separates the two names, so "Ana" with "María Gil" and "Ana María" with "Gil"
  // are different searches.
  const QString clave = nombre + QLatin1Char('\n') + apellidos;
  if (clave == ultimaBusqueda_) return;  // leaving the other name unchanged does not ask again
  ultimaBusqueda_ = clave;
  // The dataset is made at the first search and used again in the later ones.
  if (!cdsExistentes_) {
    cdsExistentes_ = new TClientDataSet(this);
    cdsExistentes_->setObjectName(QStringLiteral("cdsBuscarExistente"));
    cdsExistentes_->SetConnectionName(cdsDatos->ConnectionName());
    cdsExistentes_->SetCommandText(QStringLiteral("SELECT * FROM CLI_BuscarExistente(:NOMBRE, :APELLIDOS)"));
  }
  // Closed so that the new names take effect when it opens.
  cdsExistentes_->Close();
  cdsExistentes_->ParamByName(QStringLiteral("NOMBRE")).SetValue(nombre);
  cdsExistentes_->ParamByName(QStringLiteral("APELLIDOS")).SetValue(apellidos);
  try {
    cdsExistentes_->Open();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  if (cdsExistentes_->IsEmpty()) return;
  wzBuscarExistente->Titol = _("Verifique que este Cliente ya exista");
  wzBuscarExistente->Dades = cdsExistentes_;
  wzBuscarExistente->CampID = QStringLiteral("CLI_ID");
  wzBuscarExistente->MostrarCampID = false;
  QVariant elegido;
  wzBuscarExistente->BuscarModal(elegido);
  // Nothing chosen means that it is a different person, and the typing goes on.
  if (elegido.isNull()) return;
  // The existing customer replaces the new one, which is dropped unsaved.
  cdsDatos->Cancel();
  // The row being typed is cancelled, then the pending changes are discarded, and only then is the
  // dataset closed and opened with the chosen ID. Opening runs cdsDatosAfterOpen(), which sets the
  // field handlers again.
  cdsDatos->CancelUpdates();
  cdsDatos->Close();
  cdsDatos->ParamByName(QStringLiteral("ID")).SetValue(elegido.toLongLong());
  cdsDatos->Open();
  setWindowTitle(TituloFicha);
}

void TfrmClientes::CopiarDireccion(const TDireccionCP& d, bool conCalle) {
  // Held during the writes, so a postal-code search is not started from inside them; the guard
  // lifts it even if a field refuses its value.
  const QScopedValueRollback<bool> buscando(buscandoCP_, true);
  PonerEnEdicion();
  if (cdsDatos->Editing()) {
    cdsDatos->FieldByName(QStringLiteral("CLI_POBLACION"))->SetAsString(d.poblacion);
    cdsDatos->FieldByName(QStringLiteral("CLI_PROVINCIA"))->SetAsString(d.provincia);
    cdsDatos->FieldByName(QStringLiteral("CLI_PAIS"))->SetAsString(d.pais);
    // The street is copied when the search was by street. When it was by town, the address already
    // typed is kept.
    if (conCalle) cdsDatos->FieldByName(QStringLiteral("CLI_DIRECCION"))->SetAsString(d.calle);
  }
}

void TfrmClientes::AbrirBuscarCP(const QString& titulo, bool calles) {
  if (!cdsCP_) {
    cdsCP_ = new TClientDataSet(this);
    cdsCP_->setObjectName(QStringLiteral("cdsCodigosPostales"));
  }
  cdsCP_->Close();
  // The columns are defined again at each search, because the street is present in one kind and
  // absent in the other.
  cdsCP_->ClearFields();
  cdsCP_->AddField(QStringLiteral("ID"), TFieldType::ftInteger);
  if (calles) cdsCP_->AddField(QStringLiteral("CPC_CALLE"), TFieldType::ftString, 100);
  cdsCP_->AddField(QStringLiteral("CPP_POBLACION"), TFieldType::ftString, 100);
  cdsCP_->AddField(QStringLiteral("PVN_PROVINCIA"), TFieldType::ftString, 50);
  cdsCP_->AddField(QStringLiteral("PVN_PAIS"), TFieldType::ftString, 50);
  cdsCP_->CreateDataSet();
  for (int i = 0; i < direccionesCP_.size(); ++i) {
    const TDireccionCP& d = direccionesCP_[i];
    cdsCP_->Append();
    // The row's ID is its position in direccionesCP_, which is how the chosen row leads back to
    // the full address.
    cdsCP_->FieldByName(QStringLiteral("ID"))->SetValue(i);
    if (calles) cdsCP_->FieldByName(QStringLiteral("CPC_CALLE"))->SetAsString(d.calle);
    cdsCP_->FieldByName(QStringLiteral("CPP_POBLACION"))->SetAsString(d.poblacion);
    cdsCP_->FieldByName(QStringLiteral("PVN_PROVINCIA"))->SetAsString(d.provincia);
    cdsCP_->FieldByName(QStringLiteral("PVN_PAIS"))->SetAsString(d.pais);
    cdsCP_->Post();
  }
  // The list is for choosing from, so its rows are not left as pending changes.
  cdsCP_->MergeChangeLog();
  cdsCP_->First();
  wzBuscarCP->Titol = titulo;
  wzBuscarCP->Dades = cdsCP_;
  wzBuscarCP->CampID = QStringLiteral("ID");
  wzBuscarCP->MostrarCampID = false;
  wzBuscarCP->OnSeleccionarRegistre = [this, calles](QObject*, const QVariant& v) {
    const int i = v.toInt();
    // The position is checked against the addresses as they stand when the choice arrives, and no
    // choice leaves the card as it was.
    if (v.isNull() || i < 0 || i >= direccionesCP_.size()) return;
    CopiarDireccion(direccionesCP_[i], calles);
  };
  wzBuscarCP->Buscar();
}

void TfrmClientes::BuscarCodigoPostal() {
  // Loading a record or filling in an address must not start a search, which could overwrite the
  // stored town.
  if (buscandoCP_ || cargando_) return;
  const QString cp = cdsDatos->FieldByName(QStringLiteral("CLI_CP"))->AsString().trimmed();
  if (cp.isEmpty()) return;
  direccionesCP_ = PoblacionesPorCP(cp);
  // From the widest to the narrowest: one town is copied directly, several are offered, and with
  // none the streets of the code are tried in the same way. A single street also fills the
  // address.
  if (direccionesCP_.size() == 1) return CopiarDireccion(direccionesCP_.front(), false);
  if (direccionesCP_.size() > 1) return AbrirBuscarCP(_("Buscar Población"), false);
  direccionesCP_ = CallesPorCP(cp);
  if (direccionesCP_.size() == 1) return CopiarDireccion(direccionesCP_.front(), true);
  if (direccionesCP_.size() > 1) return AbrirBuscarCP(_("Buscar Calle"), true);
  // No town or street on file for the code: its province is still known, and a town already
  // typed is kept. With no town on file at all, the card says so once, and where towns are added.
  if (!avisadoSinPoblaciones_) {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    // Asks for one row of the table of towns: a successful query without a row means that the
    // table is empty. A failed query gives no notice, and neither does a table that merely lacks
    // this code.
    if (q.exec(QStringLiteral("SELECT FIRST 1 1 FROM AX_CP_POBLACIONES")) && !q.next()) {
      avisadoSinPoblaciones_ = true;
      MostrarAviso(_("La lista de poblaciones está vacía: el código postal sólo completa la provincia.") +
                   SaltosLinea(1) +
                   _("Puede añadir las poblaciones en Auxiliares > Códigos Postales > Poblaciones."));
    }
  }
  if (const auto p = ProvinciaPorCP(cp)) {
    // The same guard as in CopiarDireccion(), since this branch writes to the record by itself.
    const QScopedValueRollback<bool> buscando(buscandoCP_, true);
    PonerEnEdicion();
    if (cdsDatos->Editing()) {
      cdsDatos->FieldByName(QStringLiteral("CLI_PROVINCIA"))->SetAsString(p->provincia);
      cdsDatos->FieldByName(QStringLiteral("CLI_PAIS"))->SetAsString(p->pais);
    }
  }
}

// --- relatives and documents ---------------------------------------------------------------------

void TfrmClientes::ParienteSeleccionado(const QVariant& id, const QString& texto) {
  if (id.isNull() || !dmData) return;
  // Checked before asking for the type of relationship, so the user does not answer in vain.
  if (id.toLongLong() == Clave()) {
    MostrarAviso(_("Un Cliente no puede ser Pariente de sí mismo"));
    return;
  }
  TClientDataSet* tipos = dmData->Lookup(QStringLiteral("cdsTiposParentescos"));
  if (!tipos) return;
  TWzBuscarFitxa wz(this);
  wz.Titol = _("Tipo de Parentesco");
  wz.Dades = tipos;
  wz.CampID = QStringLiteral("PTP_ID");
  QVariant tipo;
  wz.BuscarModal(tipo);
  // Leaving without a type cancels the whole addition.
  if (tipo.isNull()) return;
  QVariant edad, tratamiento;
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(QStringLiteral("SELECT CLI_EDAD, CLI_TRATAMIENTO FROM CL_CLIENTES WHERE ID = ?"));
  // The age and the form of address are columns of the joined customer, which a row added by hand
  // does not have. They are read just to be shown, and stay empty if this query fails.
  q.addBindValue(id);
  if (q.exec() && q.next()) {
    edad = q.value(0);
    tratamiento = q.value(1);
  }
  try {
    // The card goes into edit before the row is added, since the relatives are nested under the
    // customer and saved with it.
    PonerEnEdicion();
    if (!cdsDatos->Editing()) return;
    cdsParientes->Append();
    cdsParientes->FieldByName(QStringLiteral("PAR_ID"))->SetValue(dmData->NuevoId(QStringLiteral("CL_RELACIONES_PARENTALES_GEN")));
    // In the rows added here this customer is side A and the chosen one side B; the same row is
    // seen from the other side on the relative's card.
    cdsParientes->FieldByName(QStringLiteral("PAR_CLI_ID_A"))->SetValue(Clave());
    cdsParientes->FieldByName(QStringLiteral("PAR_CLI_ID_B"))->SetValue(id.toLongLong());
    cdsParientes->FieldByName(QStringLiteral("PAR_TIPO_RELACION"))->SetValue(tipo.toLongLong());
    cdsParientes->FieldByName(QStringLiteral("CLI_NOMBRE_COMPLETO"))->SetAsString(texto);
    cdsParientes->FieldByName(QStringLiteral("CLI_EDAD"))->SetValue(edad);
    cdsParientes->FieldByName(QStringLiteral("CLI_TRATAMIENTO"))->SetValue(tratamiento);
    cdsParientes->Post();
  } catch (const std::exception& e) {
    // A row left half filled is removed, so it is not posted later by the save.
    if (cdsParientes->Editing()) cdsParientes->Cancel();
    MostrarExcepcion(e);
  }
  ResaltarPaginas();
}

void TfrmClientes::EditarPariente() {
  if (!cdsParientes->Active() || cdsParientes->IsEmpty()) return;
  const qint64 a = cdsParientes->FieldByName(QStringLiteral("PAR_CLI_ID_A"))->AsLargeInt();
  const qint64 b = cdsParientes->FieldByName(QStringLiteral("PAR_CLI_ID_B"))->AsLargeInt();
  // The other side of the relation. On the card of 12, a row with A = 7 and B = 12 gives a = 7,
  // which is not this customer, so 7 is opened; on the card of 7 it gives 12.
  const qint64 otro = a == Clave() ? b : a;
  if (otro == 0) return;
  try {
    TfrmFicha::CreateConId<TfrmClientes>(parentWidget() ? parentWidget() : this, otro);
  } catch (const EFicha& e) {
    MostrarAviso(e.Mensaje());
  }
}

void TfrmClientes::EliminarPariente() {
  if (!cdsParientes->Active() || cdsParientes->IsEmpty()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar este Pariente ?"))) return;
  // Asked after the confirmation, so a refusal by the user does not put the card in edit. The
  // deletion is written when the card is saved.
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  cdsParientes->Delete();
  ResaltarPaginas();
}

bool TfrmClientes::AdjuntarDocumento(const QString& fichero) {
  // Read before the card goes into edit: a file that cannot be read leaves the record untouched.
  const auto leido = LeerFichero(fichero);
  if (!leido) return false;
  const QByteArray& bytes = *leido;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return false;
  // The name is read-only for the grid, and the new row has to fill it. The lock is put back
  // before the result is examined, so a failed addition does not leave the name open to typing.
  NombreDocumentoFijo(false);
  const bool anadido = DocumentosCliente::AnadirDocumento(cdsDocumentos, Clave(), fichero, bytes);
  NombreDocumentoFijo(true);
  if (!anadido) return false;
  ResaltarPaginas();
  return true;
}

void TfrmClientes::NombreDocumentoFijo(bool fijo) {
  // The name comes from the file: the grid only edits the remarks.
  if (TField* f = cdsDocumentos->FindField(QStringLiteral("DOC_NOMBRE"))) f->SetReadOnly(fijo);
}

void TfrmClientes::EliminarDocumento() {
  if (!cdsDocumentos->Active() || cdsDocumentos->IsEmpty()) return;
  if (!Confirmar(_("¿ Desea eliminar este Documento del Cliente ?"))) return;
  // As with the relatives, the row goes from the list now and from the database with the save.
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  cdsDocumentos->Delete();
  ResaltarPaginas();
}

void TfrmClientes::VerDocumento() {
  // The function passed puts the card in edit and answers whether it got there, so that an edited
  // document is stored just when the record can take it.
  DocumentosCliente::VerDocumento(cdsDocumentos, [this] {
    PonerEnEdicion();
    return cdsDatos->Editing();
  });
}

void TfrmClientes::GuardarCopiaDocumento() {
  if (!cdsDocumentos->Active() || cdsDocumentos->IsEmpty()) return;
  // The dialog proposes the document's own name.
  const QString destino = ElegirFichero(_("Guardar Copia del Documento Adjunto"), QString(), true,
                                        cdsDocumentos->FieldByName(QStringLiteral("DOC_NOMBRE"))->AsString());
  if (destino.isEmpty()) return;
  const QByteArray bytes = cdsDocumentos->FieldByName(QStringLiteral("DOC_DOCUMENTO"))->Value().toByteArray();
  QFile f(destino);
  // A file that opens but takes fewer bytes than the document has is reported as well.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) MostrarError(_("No se ha podido escribir el archivo: ") + destino);
}

// --- photo, consent, colour ----------------------------------------------------------------------

QString TfrmClientes::ElegirFichero(const QString& titulo, const QString& filtro, bool guardar, const QString& nombre) {
  QFileDialog dlg(this, titulo);
  // Qt's own dialog is used instead of the desktop's.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  if (!filtro.isEmpty()) dlg.setNameFilter(filtro);
  if (guardar) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Just the file name is proposed, inside the user's documents folder, even if the stored name
    // carries a path.
    dlg.selectFile(QFileInfo(nombre).fileName());
  } else {
    dlg.setFileMode(QFileDialog::ExistingFile);
  }
  if (EjecutarModal(&dlg) != QDialog::Accepted) return {};
  // An empty string stands for no file, as it does for a cancelled dialog.
  return dlg.selectedFiles().value(0);
}

bool TfrmClientes::CargarFoto(const QString& fichero) {
  const auto leido = LeerFichero(fichero);
  if (!leido) return false;
  const QByteArray& bytes = *leido;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return false;
  // The file's bytes are stored as they are, without encoding the picture again; ActualizarFoto()
  // then shows whether they can be read.
  cdsDatos->FieldByName(QStringLiteral("CLI_FOTO"))->SetValue(bytes);
  ActualizarFoto();
  ResaltarPaginas();
  return true;
}

void TfrmClientes::FotoCapturada(const QImage& imagen) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  // The captured picture is encoded in memory as a JPEG. One that cannot be encoded, such as a
  // null image, ends here before the card goes into edit.
  if (!imagen.save(&b, "JPG")) return;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  cdsDatos->FieldByName(QStringLiteral("CLI_FOTO"))->SetValue(bytes);
  ActualizarFoto();
}

QImage TfrmClientes::FotoCliente() const {
  QImage img;
  if (cdsDatos->Active())
    if (TField* f = cdsDatos->FindField(QStringLiteral("CLI_FOTO")); f && !f->IsNull()) img.loadFromData(f->Value().toByteArray());
  return img;
}

void TfrmClientes::SeleccionarFoto() {
  const QString f = ElegirFichero(_("Seleccione Fotografía"), _("Imagen jpg") + QStringLiteral(" (*.jpg)"), false, {});
  if (!f.isEmpty()) CargarFoto(f);
}

void TfrmClientes::QuitarFoto() {
  if (!Confirmar(_("¿ Desea eliminar la Foto ?"))) return;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  // A null clears the photo; the row in the database keeps it until the card is saved.
  cdsDatos->FieldByName(QStringLiteral("CLI_FOTO"))->SetValue(QVariant());
  ActualizarFoto();
}

void TfrmClientes::AdjuntarLOPD() {
  const QString fichero = ElegirFichero(_("Adjuntar Documento de Conformidad LOPD"), {}, false, {});
  if (fichero.isEmpty()) return;
  const auto leido = LeerFichero(fichero);
  if (!leido) return;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  // The name is cut to 50 characters before it is stored. Name and content are written together,
  // after the file has been read, so a failure in reading changes neither.
  cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_NOMBRE"))->SetAsString(QFileInfo(fichero).fileName().left(50));
  cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_BINARIO"))->SetValue(*leido);
  ActualizarBotonesLOPD();
}

void TfrmClientes::ExportarLOPD() {
  const QByteArray b = cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_BINARIO"))->Value().toByteArray();
  // The button is disabled without a document, and the check here covers a call made in another
  // way.
  if (b.isEmpty()) return;
  const QString destino = ElegirFichero(_("Guardar Archivo de Conformidad LOPD"), {}, true,
                                        cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_NOMBRE"))->AsString());
  if (destino.isEmpty()) return;
  QFile f(destino);
  if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) MostrarError(_("No se ha podido escribir el archivo: ") + destino);
}

void TfrmClientes::EliminarLOPD() {
  if (!Confirmar(_("¿ Desea eliminar el Archivo de Conformidad LOPD adjunto ?"))) return;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  // Name and content are cleared as a pair, so no name is left without its document.
  cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_NOMBRE"))->SetValue(QVariant());
  cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_ARCHIVO_CONF_BINARIO"))->SetValue(QVariant());
  ActualizarBotonesLOPD();
}

void TfrmClientes::ColorElegido(int indice) {
  const QString nombre = cmbColor->itemData(indice).toString();
  // Choosing the colour that the record already has does not put the card in edit.
  if (nombre == cdsDatos->FieldByName(QStringLiteral("CLI_COLOR"))->AsString()) return;
  PonerEnEdicion();
  if (cdsDatos->Editing()) cdsDatos->FieldByName(QStringLiteral("CLI_COLOR"))->SetAsString(nombre);
}

void TfrmClientes::ActualizarBotonFirma() {
  // Needs both the modify right and a registered signing service. It is called again when the
  // available windows change, so a service registered later enables the button.
  btnFirmaLOPD->setEnabled(Derechos.Modificar && bool(Servicios().Clientes.FirmarConsentimiento));
}

void TfrmClientes::FirmarLOPD() {
  if (!Servicios().Clientes.FirmarConsentimiento) return;
  if (!Guardar(true) || !cdsDatos->Active() || Clave() <= 0) return;  // the window reads the saved row
  // Without the data module the minimum age passed is 0.
  const int edadMinima = dmData ? dmData->Config().CFG_LOPD_EDAD_MINIMA() : 0;
  // The age and the representative are taken after the save. If a representative has to be filled
  // in first, the card takes the user to that field and no signing window is opened.
  if (RepresentanteAntesDeFirmar(cdsDatos->FieldByName(QStringLiteral("Edat"))->AsInteger(), edadMinima,
                                 cdsDatos->FieldByName(QStringLiteral("CLI_LOPD_REPRESENTANTE_LEGAL"))->AsString())) {
    MostrarRepresentanteLegal();
    return;
  }
  // The ID is captured apart from the card: if this card has been closed when the signature
  // arrives, the other cards of the same customer are still brought up to date.
  Servicios().Clientes.FirmarConsentimiento(Clave(), [c = QPointer<TfrmClientes>(this), id = Clave()](const QImage& firma) {
    if (c) c->FirmaCapturada(firma);
    else FirmaGuardada(id);
  });
}

void TfrmClientes::FirmaCapturada(const QImage&) { FirmaGuardada(Clave()); }

void TfrmClientes::FirmaGuardada(qint64 idCliente) {
  // The same customer may be open in several cards, so the application's widgets are searched for
  // them. Each one is refreshed within its own protected call.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* c = qobject_cast<TfrmClientes*>(w); c && c->cdsDatos->Active() && c->Clave() == idCliente)
      EjecutarProtegido([c] { c->TomarFirmaGuardada(); });
}

void TfrmClientes::TomarFirmaGuardada() {
  // The columns read back from the saved row. CLI_FECHA_ACT is among them, so the card also takes
  // the modification date that the row has now.
  static const char* const columnas[] = {"CLI_LOPD_FIRMA", "CLI_LOPD_FECHA_FIRMA", "CLI_LOPD_FECHA_CONFORMIDAD",
                                         "CLI_LOPD_ID", "CLI_FECHA_ACT"};
  QStringList nombres;
  for (const char* n : columnas) nombres << QString::fromLatin1(n);
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("SELECT %1 FROM CL_CLIENTES WHERE ID = ?").arg(nombres.join(QStringLiteral(", ")))))
    throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(Clave());
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // If the row no longer exists the card keeps what it has.
  if (!q.next()) return;
  QVariantMap valores;
  // The order of the names gives the position of each value, as the query was built from the same
  // list. A null becomes an empty QVariant instead of a typed null.
  for (int i = 0; i < nombres.size(); ++i) valores.insert(nombres[i], q.value(i).isNull() ? QVariant() : q.value(i));
  // The values are handed to the dataset without closing it, so the record is not loaded again.
  cdsDatos->TomarValoresGuardados(valores);
  ResaltarPaginas();
}

void TfrmClientes::MostrarRepresentanteLegal() {
  pgcClientes->setCurrentWidget(Pagina(_("Datos Secundarios")));
  txtRepresentanteLegal->setFocus();
  // The card may be behind other windows, so it is brought to the front with the focus already on
  // the field.
  raise();
  activateWindow();
}

void TfrmClientes::LlenarTratamientos() {
  const QString actual = cmbTratamiento->currentText();
  // Emptying the combo changes its current text. With the signals blocked that change does not
  // reach whoever listens to the combo.
  cmbTratamiento->blockSignals(true);
  cmbTratamiento->clear();
  cmbTratamiento->addItem(QString());
  if (TClientDataSet* t = dmData ? dmData->Lookup(QStringLiteral("cdsTratamientos")) : nullptr)
    if (t->Active()) {
      const int c = t->FieldByName(QStringLiteral("TRA_TRATAMIENTO"))->Index();
      for (int r = 0; r < t->RecordCount(); ++r) cmbTratamiento->addItem(t->ValueAt(r, c).toString());
    }
  // The previous text is selected again by name, since its position may have changed. One that is
  // no longer in the list gives -1, which becomes 0, the blank item.
  cmbTratamiento->setCurrentIndex(qMax(0, cmbTratamiento->findText(actual)));
  cmbTratamiento->blockSignals(false);
}

void TfrmClientes::EditarTratamientos() {
  try {
    TfrmClientes_Tratamientos::Abrir(this, [self = QPointer<TfrmClientes>(this)] {
      if (!self) return;
      // The list is refilled first, and then the link is restarted so that the combo takes the
      // record's own value again from the new choices.
      self->LlenarTratamientos();
      if (self->cdsDatos->Active()) self->cmbTratamiento->Enlace()->Reiniciar();
    });
  } catch (const EFicha& e) {
    MostrarAviso(e.Mensaje());
  }
}

// --- dropped files --------------------------------------------------------------------------------

void TfrmClientes::dragEnterEvent(QDragEnterEvent* e) {
  // Without the modify right the drag is not accepted, so the drop does not follow. The content
  // must include addresses; plain text is ignored.
  if (e->mimeData()->hasUrls() && Derechos.Modificar) e->acceptProposedAction();
}

void TfrmClientes::dropEvent(QDropEvent* e) {
  // The names are taken from the event's data at the start and handed over as a plain list, so the
  // rest does not depend on the event.
  const QStringList ficheros = DocumentosCliente::FicherosLocales(e->mimeData());
  e->acceptProposedAction();
  FicherosSoltados(ficheros);
}

void TfrmClientes::FicherosSoltados(const QStringList& ficheros) {
  // The right is checked here again, because this method can also be reached without a drag.
  if (!Derechos.Modificar) return;
  // Each file that is accepted goes through AdjuntarDocumento(), the same path as the button, and
  // is saved with the card.
  DocumentosCliente::OfrecerFicheros(pgcClientes, ficheros, [this](const QString& fichero) { AdjuntarDocumento(fichero); });
}
