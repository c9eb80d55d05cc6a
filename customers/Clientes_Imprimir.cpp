/*
 * Prints one customer in the format picked with a radio button: label card, full or short record,
 * consent form, list or promotion. Asignar fixes the customer and the optional list first;
 * Imprimir then rereads the data, chooses a template, registers the open datasets under their
 * names and shows the preview. Some choices pass through other windows before or instead of the
 * report. The dialog closes itself after a preview, so whatever must live longer belongs to its
 * owner or to the preview.
 */
#include "customers/Clientes_Imprimir.h"

#include <QCursor>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "customers/Clientes.h"
#include "customers/Clientes_Conformidad.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "report/ClientDataSetSource.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

QString S(const char* c) { return QString::fromLatin1(c); }

// The customer's sales as the card lists them: not hidden, quotations apart.
const char* kVentasCliente = "X.VTA_CLI_ID = C.ID AND X.VTA_VENTA = 1 AND COALESCE(X.VTA_OCULTO, 0) = 0";

// Builds a query that gives one row for the customer with the latest sale, optometry, keratometry
// and audiometry beside it. The joins are outer ones, so a customer without any of these still
// prints, with nulls in those columns. The eye columns are generated: "OD" and "EJE" give
// O.OPT_OD_EJE. The shared sales condition refers to the aliases X and C, which each query using
// it must define.
QString SqlCliente() {
  QStringList ojos;
  for (const char* ojo : {"OD", "OI"}) {
    for (const char* v : {"EJE", "CILINDRO", "LEJOS", "MEDIA", "CERCA", "ADICION", "AV_CON", "AV_SIN", "NP_LEJOS", "TONO"})
      ojos << QStringLiteral("O.OPT_%1_%2").arg(S(ojo), S(v));
    // The prism base by its name, not its key.
    ojos << QStringLiteral("B%1.BPR_BASE_PRISMA AS OPT_%1_BASE_PRISMA").arg(S(ojo));
    // These come from the keratometry row Q, while the first group comes from the optometry row O;
    // each group is null when its own examination is missing.
    for (const char* v : {"EJE_H", "RADIO_H", "POT_H", "EJE_V", "RADIO_V", "POT_V"})
      ojos << QStringLiteral("Q.QUE_%1_%2").arg(S(ojo), S(v));
    for (const char* v : {"EJE", "CILINDRO", "ESFERA", "AV_CON", "AV_SIN"})
      ojos << QStringLiteral("Q.QUE_OPT_%1_%2").arg(S(ojo), S(v));
  }
  return S("SELECT FIRST 1 C.ID, C.ID_EMPRESA, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_NIF, C.CLI_DIRECCION, "
           "C.CLI_POBLACION, C.CLI_CP, C.CLI_PROVINCIA, C.CLI_PAIS, C.CLI_EMAIL, C.CLI_FOTO, C.CLI_FECHA_NAC, "
           "C.CLI_LUGAR_NAC, C.CLI_MOVIL, C.CLI_TELF1, C.CLI_FAX, C.CLI_EMPRESA, C.CLI_EMPRESA_TELF, C.CLI_EDAD, "
           "C.CLI_PROFESION, C.CLI_COMENTARIOS, C.CLI_LOPD_FECHA_CONFORMIDAD, C.CLI_LOPD_REPRESENTANTE_LEGAL, "
           "C.CLI_LOPD_REPRESENTANTE_NIF, "
           "V.VTA_FECHA, V.VTA_DTO_IMPORTE, V.VTA_IMPORTE_TOTAL, V.VTA_IMPORTE_PENDIENTE, "
           "V.ID AS \"VTA_NumeroVenta\", V.VTA_FAC_NOMBRE, V.VTA_FAC_FECHA, V.VTA_FAC_NUMERO, T.VTP_TIPO, "
           "(SELECT SUM(X.VTA_IMPORTE_TOTAL) FROM VT_VENTAS X WHERE ") +
         S(kVentasCliente) + S(") AS \"VTA_SUMA_ImporteTotal\", (SELECT COUNT(*) FROM VT_VENTAS X WHERE ") +
         S(kVentasCliente) +
         S(") AS \"VTA_NumeroVentas\", "
           "O.OPT_FECHA, O.OPT_PROXIMA_VISITA, F.OFT_NOMBRE, Q.QUE_FECHA, ") +
         ojos.join(S(", ")) +
         S(", A.AUD_FECHA, A.AUD_OD_TIPO_HIPOACUSIA, A.AUD_OI_TIPO_HIPOACUSIA, "
           "E.EMP_NOMBRE_COMERCIAL, E.EMP_RAZON_SOCIAL, E.EMP_CIF, E.EMP_LOPD_TITULAR, E.EMP_LOPD_NIF, E.EMP_DIRECCION, "
           "E.EMP_CODIGO_POSTAL, E.EMP_POBLACION, E.EMP_PROVINCIA, E.EMP_TELF_1, E.EMP_TELF_2, E.EMP_E_MAIL "
           "FROM CL_CLIENTES C "
           // The latest sale: the greatest date, then the greatest key.
           "LEFT JOIN VT_VENTAS V ON V.ID = (SELECT FIRST 1 X.ID FROM VT_VENTAS X WHERE ") +
         S(kVentasCliente) +
         S(" ORDER BY X.VTA_FECHA DESC NULLS LAST, X.ID DESC) "
           "LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID "
           "LEFT JOIN CL_OPTOMETRIAS O ON O.ID = (SELECT U.ID FROM CLI_UltimaOptometria(C.ID) U) "
           "LEFT JOIN AX_OFTALMOLOGOS F ON F.OFT_ID = O.OPT_OFT_ID "
           "LEFT JOIN AX_BASES_PRISMA BOD ON BOD.ID = O.OPT_OD_BASE_PRISMA "
           "LEFT JOIN AX_BASES_PRISMA BOI ON BOI.ID = O.OPT_OI_BASE_PRISMA "
           "LEFT JOIN CL_QUERATOMETRIAS Q ON Q.ID = (SELECT U.ID FROM CLI_UltimaQueratometria(C.ID) U) "
           "LEFT JOIN CL_AUDIOMETRIAS A ON A.ID = (SELECT U.ID FROM CLI_UltimaAudiometria(C.ID) U) "
           "LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA "
           "WHERE C.ID = :ID");
}

// Uses the same condition and order as the latest sale in SqlCliente, so the first row here is
// that sale. Undated sales go last, and the key settles equal dates.
QString SqlVentas() {
  return S("SELECT X.VTA_FECHA, X.VTA_DTO_IMPORTE, X.VTA_IMPORTE_TOTAL, X.VTA_IMPORTE_PENDIENTE, "
           "X.ID AS \"VTA_NumeroVenta\", X.VTA_FAC_NOMBRE, X.VTA_FAC_FECHA, X.VTA_FAC_NUMERO, T.VTP_TIPO "
           "FROM CL_CLIENTES C JOIN VT_VENTAS X ON ") +
         S(kVentasCliente) +
         S(" LEFT JOIN VT_TIPOS T ON T.ID = X.VTA_VTP_ID WHERE C.ID = :ID "
           "ORDER BY X.VTA_FECHA DESC NULLS LAST, X.ID DESC");
}

// The columns are a subset of those in SqlCliente, without prism, near pupillary or tint data. All
// examinations are listed, newest first, with undated ones at the end.
QString SqlOptometrias() {
  QStringList c;
  for (const char* ojo : {"OD", "OI"})
    for (const char* v : {"EJE", "CILINDRO", "LEJOS", "MEDIA", "CERCA", "ADICION", "AV_CON", "AV_SIN"})
      c << QStringLiteral("O.OPT_%1_%2").arg(S(ojo), S(v));
  return S("SELECT O.ID, O.OPT_FECHA, ") + c.join(S(", ")) +
         S(" FROM CL_OPTOMETRIAS O WHERE O.OPT_CLI_ID = :ID ORDER BY O.OPT_FECHA DESC NULLS LAST, O.ID DESC");
}

// Here the columns are the same keratometry values as in SqlCliente, for each examination instead
// of the latest alone, so a column added to one is usually wanted in both.
QString SqlQueratometrias() {
  QStringList c;
  for (const char* ojo : {"OD", "OI"}) {
    for (const char* v : {"EJE_H", "RADIO_H", "POT_H", "EJE_V", "RADIO_V", "POT_V"})
      c << QStringLiteral("Q.QUE_%1_%2").arg(S(ojo), S(v));
    for (const char* v : {"EJE", "CILINDRO", "ESFERA", "AV_CON", "AV_SIN"})
      c << QStringLiteral("Q.QUE_OPT_%1_%2").arg(S(ojo), S(v));
  }
  return S("SELECT Q.ID, Q.QUE_FECHA, ") + c.join(S(", ")) +
         S(" FROM CL_QUERATOMETRIAS Q WHERE Q.QUE_CLI_ID = :ID ORDER BY Q.QUE_FECHA DESC NULLS LAST, Q.ID DESC");
}

QString SqlAudiometrias() {
  return S("SELECT A.ID, A.AUD_FECHA, A.AUD_OD_TIPO_HIPOACUSIA, A.AUD_OI_TIPO_HIPOACUSIA FROM CL_AUDIOMETRIAS A "
           "WHERE A.AUD_CLI_ID = :ID ORDER BY A.AUD_FECHA DESC NULLS LAST, A.ID DESC");
}

// The key is read by the query when it opens, so an open dataset is closed first. Reopening also
// picks up changes stored since the last print.
void Reabrir(TClientDataSet* ds, qint64 id) {
  if (ds->Active()) ds->Close();
  ds->ParamByName(S("ID")).SetValue(id);
  ds->Open();
}

}  // namespace

int EtiquetasEnBlancoCliente(int fila, int columna) { return SaltoEtiquetas(3, fila, columna); }

// The owner is kept separately because the preview and the designer are parented to it: this
// dialog closes after printing and would take its own children with it.
TfrmClientes_Imprimir::TfrmClientes_Imprimir(QWidget* owner) : TfrmFicha(owner), propietario_(owner) {
  setObjectName(S("frmClientes_Imprimir"));
  setWindowTitle(_("Imprimir Cliente"));
  // Print and design, and the exit button every card closes with.
  btnImprimir->show();
  btnDisenador->show();
  btnDisenador->setToolTip(_("Personalizar la Impresión"));
  PanelTienda->hide();

  auto* l = new QVBoxLayout(Cuerpo());
  auto* grupo = new QGroupBox(_("Imprimir"), Cuerpo());
  grupo->setObjectName(S("grpImprimir"));
  auto* lg = new QVBoxLayout(grupo);
  // Sharing one parent makes the buttons exclude each other, so Imprimir can test them one after
  // another.
  auto radio = [&](const char* nombre, const QString& texto) {
    auto* r = new QRadioButton(texto, grupo);
    r->setObjectName(S(nombre));
    lg->addWidget(r);
    return r;
  };
  rbCarnet = radio("rbCarnet", _("Carnet Graduación"));
  rbCarnetFoto = radio("rbCarnetFoto", _("Carnet Foto"));
  rbCompleta = radio("rbCompleta", _("Ficha Completa"));
  rbReducida = radio("rbReducida", _("Ficha Reducida"));
  rbConformidad = radio("rbConformidad", _("Conformidad RGPD"));
  rbListado = radio("rbListado", _("Listado de Clientes"));
  rbPromocion = radio("rbPromocion", _("Promoción"));
  const QString hoja = _("Hojas de etiquetas APLI Ref. 1295 o SINEL Ref. 21903");
  rbCarnet->setToolTip(hoja);
  rbCarnetFoto->setToolTip(hoja);
  rbCompleta->setChecked(true);
  // Each choice that hands over to another window stays off while that window is not there.
  const bool etiquetas = bool(Servicios().Productos.DemanarPosicioEtiqueta);
  // The services are function objects that test as false while unset, so a missing window turns
  // into a disabled choice.
  rbCarnet->setEnabled(etiquetas);
  rbCarnetFoto->setEnabled(etiquetas);
  // Stays off until Asignar receives an open list.
  rbListado->setEnabled(false);
  rbPromocion->setEnabled(bool(Servicios().Marketing.CrearPromocionCliente));
  l->addWidget(grupo);
  l->addStretch(1);

  // Imprimir hands each dataset to the report under its object name, so renaming one breaks the
  // templates that use the old name.
  fdsClientes = NuevoDataSetFicha("fdsClientes", SqlCliente());
  fdsVentas = NuevoDataSetFicha("fdsVentas", SqlVentas());
  fdsOptometrias = NuevoDataSetFicha("fdsOptometrias", SqlOptometrias());
  fdsQueratometrias = NuevoDataSetFicha("fdsQueratometrias", SqlQueratometrias());
  fdsAudiometrias = NuevoDataSetFicha("fdsAudiometrias", SqlAudiometrias());
  // Just promotions with a fixed amount or a fixed percentage are offered. This dataset feeds the
  // menu and is not passed to the reports.
  cdsPromociones = NuevoDataSetFicha("cdsPromociones",
                                     S("SELECT PRM_ID, PRM_CONCEPTO FROM AX_PROMOCIONES "
                                       "WHERE PRM_PER_IMPORTE_FIJO IS NOT NULL OR PRM_PER_PORCENTAJE_FIJO IS NOT NULL "
                                       "ORDER BY PRM_CONCEPTO, PRM_ID"));
}

TfrmClientes_Imprimir* TfrmClientes_Imprimir::CreateCliente(QWidget* owner, qint64 idCliente, TClientDataSet* listado,
                                                            const QString& campoOrden, const QString& campoDescendente) {
  auto* f = TfrmFicha::Create<TfrmClientes_Imprimir>(owner);
  f->Asignar(idCliente, listado, campoOrden, campoDescendente);
  return f;
}

void TfrmClientes_Imprimir::Asignar(qint64 idCliente, TClientDataSet* listado, const QString& campoOrden,
                                    const QString& campoDescendente) {
  idCliente_ = idCliente;
  // The list is cloned so that sorting it for print does not reorder the rows on screen. Without
  // an open list fdsListado is not created and the list choice stays disabled.
  if (listado && listado->Active()) {
    fdsListado = new TClientDataSet(this);
    fdsListado->setObjectName(S("fdsListado"));
    fdsListado->CloneCursor(listado);
    // With "CLI_CP" in both names the order is "CLI_CP DESC"; with the second one empty it is
    // "CLI_CP". If just the descending name is given it is used with DESC, and with neither the
    // order is surname, then first name. Two different names sort ascending by the first.
    QString orden = S("CLI_APELLIDOS;CLI_NOMBRE");
    if (!campoOrden.isEmpty())
      orden = campoOrden + (campoDescendente.compare(campoOrden, Qt::CaseInsensitive) == 0 ? S(" DESC") : QString());
    else if (!campoDescendente.isEmpty())
      orden = campoDescendente + S(" DESC");
    fdsListado->SetIndexFieldNames(orden);
    rbListado->setEnabled(true);
  }
  LeerPromociones();
}

void TfrmClientes_Imprimir::LeerPromociones() {
  // The promotions' amounts belong to the promotions window: read only once it is there.
  if (!Servicios().Marketing.CrearPromocionCliente) return;
  // A failure here costs the promotion choice alone; the other formats can still be printed.
  try {
    cdsPromociones->Open();
  } catch (const std::exception& e) {
    rbPromocion->setEnabled(false);
    MostrarExcepcion(e);
  }
}

void TfrmClientes_Imprimir::CrearPromocion(qint64 idPromocion) {
  if (!Servicios().Marketing.CrearPromocionCliente) return;
  EjecutarProtegido([&] { Servicios().Marketing.CrearPromocionCliente(idCliente_, idPromocion, true); });
}

void TfrmClientes_Imprimir::ImprimirPromocion() {
  // The dataset stays closed if reading it failed or the service was not there when the dialog was
  // set up.
  if (!rbPromocion->isEnabled() || !cdsPromociones->Active()) return;
  if (cdsPromociones->IsEmpty()) {
    MostrarAviso(_("No hay ninguna Promoción definida"));
    return;
  }
  // ValueAt takes a row and a column number, so the column positions are looked up once.
  const int id = cdsPromociones->FieldByName(S("PRM_ID"))->Index();
  const int concepto = cdsPromociones->FieldByName(S("PRM_CONCEPTO"))->Index();
  // With a single promotion there is nothing to choose, so no menu is shown.
  if (cdsPromociones->RecordCount() == 1) {
    CrearPromocion(cdsPromociones->ValueAt(0, id).toLongLong());
    return;
  }
  if (mnuPromociones) mnuPromociones->deleteLater();
  mnuPromociones = new QMenu(this);
  mnuPromociones->setObjectName(S("mnuPromociones"));
  mnuPromociones->setAttribute(Qt::WA_DeleteOnClose);
  for (int r = 0; r < cdsPromociones->RecordCount(); ++r) {
    // The key is copied into the action, which therefore does not depend on the dataset when it is
    // chosen later.
    const qint64 promocion = cdsPromociones->ValueAt(r, id).toLongLong();
    QAction* a = mnuPromociones->addAction(cdsPromociones->ValueAt(r, concepto).toString());
    connect(a, &QAction::triggered, this, [this, promocion] { CrearPromocion(promocion); });
  }
  // popup() returns at once, so the choice arrives through the action's signal after this method
  // has ended.
  mnuPromociones->popup(QCursor::pos());
}

// Returns true when the consent form may be printed now. Otherwise it returns false, either with
// another window opened and this dialog closed, or with the dialog left open. It reads the shop
// from fdsClientes, so Imprimir must have reopened that dataset first.
bool TfrmClientes_Imprimir::PrepararConformidad(bool disenar) {
  const QString conexion = cdsDatos->ConnectionName();
  const qint64 optica = fdsClientes->FieldByName(S("ID_EMPRESA"))->AsLargeInt();
  const TDecisionConformidad d =
      DecidirFormularioConformidad(LeerDatosConformidad(conexion, optica, idCliente_, true), disenar);
  if (d.imprimir) return true;
  using A = TDecisionConformidad::Abrir;
  if (d.abrir == A::Optica) {
    TAperturaFicha a;
    a.propietario = propietario_;
    a.id = optica;
    ::AbrirFicha(S("TfrmDatosOptica"), a);
  } else if (d.abrir == A::Representante) {
    // Opened from the customer card, the dialog's owner is that card and is used again. Opened
    // from the list, the cast gives null and the card is opened by key.
    auto* cliente = qobject_cast<TfrmClientes*>(propietario_.data());
    if (!cliente) {
      TAperturaFicha a;
      a.id = idCliente_;
      cliente = qobject_cast<TfrmClientes*>(::AbrirFicha(S("TfrmClientes"), a));
    }
    // The card may still be null here, if none was opened or the window is of another class.
    if (cliente) cliente->MostrarRepresentanteLegal();
  } else {
    return false;  // not collected again: the dialog stays
  }
  CerrarConfirmando(false, false);
  return false;
}

// Returns true once a preview has been requested and the dialog told to close. Designing,
// cancelling and handing over to another window all return false.
bool TfrmClientes_Imprimir::Imprimir(bool disenar) {
  TRelojEspera reloj;
  // Rereading also drops blank label rows left by an earlier run that kept the dialog open, such
  // as a visit to the designer.
  Reabrir(fdsClientes, idCliente_);
  // The default is the full record's template, so the branch for that choice sets none.
  const char* plantilla = "Cliente_Completa.frf";
  if (rbCarnet->isChecked() || rbCarnetFoto->isChecked()) {
    plantilla = rbCarnet->isChecked() ? "Cliente_Carnet.frf" : "Cliente_Carnet_Foto.frf";
    if (!Servicios().Productos.DemanarPosicioEtiqueta) return false;
    int fila = 1, columna = 1;
    bool disenarEtiqueta = false;
    // The wait cursor is released while the position window waits for the user, and taken up again
    // for the report.
    reloj.Soltar();
    // Row, column and the design flag are passed by reference and read back below; a false result
    // is a cancel and prints nothing.
    if (!Servicios().Productos.DemanarPosicioEtiqueta(this, fila, columna, disenarEtiqueta)) return false;
    reloj.Retomar();
    // Designing can be asked for by this dialog's button or from the position window.
    disenar = disenar || disenarEtiqueta;
    // Blank labels (key 0) ahead of the card, so that it prints at the chosen position.
    const int blancas = EtiquetasEnBlancoCliente(fila, columna);
    // Each blank is inserted before the first row, so the customer moves down by one: two blanks
    // give 0, 0 and then the customer's key. The rows are posted to the dataset and nothing here
    // applies them to the database.
    for (int i = 0; i < blancas; ++i) {
      fdsClientes->First();
      fdsClientes->Insert();
      fdsClientes->FieldByName(S("ID"))->SetValue(0);
      fdsClientes->Post();
    }
    fdsClientes->First();
  } else if (rbCompleta->isChecked()) {
    // The history datasets are opened for the full record alone; the other choices do not read
    // them.
    for (TClientDataSet* ds : {fdsVentas, fdsOptometrias, fdsQueratometrias, fdsAudiometrias}) Reabrir(ds, idCliente_);
  } else if (rbReducida->isChecked()) {
    plantilla = "Cliente_Reducida.frf";
  } else if (rbConformidad->isChecked()) {
    plantilla = "Cliente_ConformidadLOPD.frf";
    // The consent check can open other windows, so the wait cursor is released around it.
    reloj.Soltar();
    if (!PrepararConformidad(disenar)) return false;
    reloj.Retomar();
  } else if (rbListado->isChecked()) {
    if (!fdsListado) return false;
    plantilla = "Cliente_Listado.frf";
  } else {
    return false;
  }

  const QString ruta = QDir(CarpetaInformes()).filePath(S(plantilla));
  QWidget* destino = propietario_ ? propietario_.data() : nullptr;
  // The designer works on the template file and needs no prepared report. The dialog stays open,
  // so the user can print after changing the template.
  if (disenar) {
    TfrxDesigner::Abrir(ruta, Derechos.PuedeGuardarPlantilla(), destino);
    return false;
  }
  TfrxReport informe;
  // The program installs the translation of report texts for every report at start.
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
  informe.CargarPlantilla(ruta);
  // The report receives plain pointers to the sources, so these must live until Preparar has
  // finished. Holding them by unique_ptr also keeps their addresses fixed when the vector grows.
  std::vector<std::unique_ptr<TfrxClientDataSetSource>> fuentes;
  // Datasets that are null or closed are skipped: fdsListado when no list was given, and the
  // histories when the full record has not been asked for.
  for (TClientDataSet* ds : {fdsClientes, fdsVentas, fdsOptometrias, fdsQueratometrias, fdsAudiometrias, fdsListado})
    if (ds && ds->Active()) {
      fuentes.push_back(std::make_unique<TfrxClientDataSetSource>(ds->objectName(), ds));
      informe.RegistrarDatos(fuentes.back().get());
    }
  TfrxPreparedReport paginas = informe.Preparar();
  Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), destino);
  if (Vista && rbConformidad->isChecked()) {
    // The consent is given once the form reached paper, not when it was only shown.
    auto sellada = std::make_shared<bool>(false);
    // The connection name and the key are copied because this dialog closes below, while the
    // preview may report its printing much later.
    const QString conexion = cdsDatos->ConnectionName();
    const qint64 cliente = idCliente_;
    // The preview is both sender and receiver, so the connection lasts as long as the preview and
    // does not depend on this dialog.
    connect(Vista.data(), &TfrxPreview::Impreso, Vista.data(), [sellada, conexion, cliente] {
      if (*sellada) return;
      *sellada = EjecutarProtegido([&] { SellarConformidad(conexion, cliente); });
    });
  }
  CerrarConfirmando(false, false);
  return true;
}

void TfrmClientes_Imprimir::btnImprimirClick() {
  if (btnImprimir->isHidden() || !btnImprimir->isEnabled()) return;
  // A promotion has no report template here, so it bypasses Imprimir and goes to the marketing
  // service.
  if (rbPromocion->isChecked()) {
    EjecutarProtegido([this] { ImprimirPromocion(); });
    return;
  }
  EjecutarProtegido([this] { Imprimir(false); });
}

void TfrmClientes_Imprimir::btnDisenadorClick() {
  // For the same reason there is nothing to design while the promotion is selected.
  if (btnDisenador->isHidden() || !btnDisenador->isEnabled() || rbPromocion->isChecked()) return;
  EjecutarProtegido([this] { Imprimir(true); });
}

// The print button of the customer card. The dialog reads the customer from the database by key,
// so the card is saved first or its latest edits would be missing on paper. If saving does not
// succeed, or there is no stored key, nothing opens. No list is passed, so the list choice stays
// disabled.
void TfrmClientes::btnImprimirClick() {
  if (btnImprimir->isHidden() || !btnImprimir->isEnabled()) return;
  EjecutarProtegido([this] {
    if (!Guardar(true)) return;
    const qint64 id = Clave();
    if (id <= 0) return;
    TfrmClientes_Imprimir::CreateCliente(this, id, nullptr, QString(), QString());
  });
}
