/*
 * Shows the log of sent messages, filtered by shop and by a range of days. FormCreate sets the
 * filters to all shops and the current month, loads once, and only then connects the filter
 * signals. From there each change of a filter runs Filtrar, which reopens cdsSMS with new
 * parameters and hands it to the grid again. Because that resets the grid, Filtrar also rebuilds
 * the column titles, the footer count and the user's grouping.
 */
#include "marketing/ventanas/SMS_Historico.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"

TfrmSMS_Historico::TfrmSMS_Historico(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Histórico de Envíos por SMS"));
  setObjectName(QStringLiteral("frmSMS_Historico"));
  // The left joins keep messages whose shop, employee or customer has no matching row. TODAS = 1
  // makes the shop condition true for every row, and the upper date limit is exclusive.
  cdsSMS = NuevoDataSetFicha(
      "cdsSMS",
      QStringLiteral("SELECT S.SMS_ID, E.EMP_NOMBRE_COMERCIAL, P.EPL_NOMBRE_COMPLETO, C.CLI_NOMBRE_COMPLETO, "
                     "S.SMS_FECHA, S.SMS_MOVIL, S.SMS_MENSAJE "
                     "FROM CL_SMS S "
                     "LEFT JOIN AX_EMPRESAS E ON E.ID = S.SMS_EMP_ID "
                     "LEFT JOIN AX_EMPLEADOS P ON P.ID = S.SMS_EPL_ID "
                     "LEFT JOIN CL_CLIENTES C ON C.ID = S.SMS_CLI_ID "
                     "WHERE (S.SMS_EMP_ID = :EMP_ID OR :TODAS = 1) "
                     "AND S.SMS_FECHA >= :DESDE AND S.SMS_FECHA < :HASTA "
                     "ORDER BY S.SMS_FECHA"));
  auto* capas = new QVBoxLayout(Cuerpo());
  auto* filtros = new QHBoxLayout;
  cmbOptica = new TWzLookupComboAvancat(Cuerpo());
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  datDesde = new TWzDataAvancat(Cuerpo());
  datDesde->setObjectName(QStringLiteral("datDesde"));
  datHasta = new TWzDataAvancat(Cuerpo());
  datHasta->setObjectName(QStringLiteral("datHasta"));
  filtros->addWidget(new QLabel(_("Óptica"), Cuerpo()));
  filtros->addWidget(cmbOptica, 1);
  filtros->addWidget(new QLabel(_("Desde"), Cuerpo()));
  filtros->addWidget(datDesde);
  filtros->addWidget(new QLabel(_("Hasta"), Cuerpo()));
  filtros->addWidget(datHasta);
  capas->addLayout(filtros);
  grdSMS = new TGridDatos(Cuerpo());
  grdSMS->setObjectName(QStringLiteral("grdSMS"));
  capas->addWidget(grdSMS, 1);
}

void TfrmSMS_Historico::FormCreate() {
  TfrmFicha::FormCreate();
  {
    // No reload while the filters are set.
    QSignalBlocker b1(cmbOptica), b2(datDesde), b3(datHasta);
    if (dmData) cmbOptica->SetLista(dmData->cdsEmpresas, QStringLiteral("ID"), QStringLiteral("EMP_NOMBRE_COMERCIAL"));
    // Added after SetLista so that it stands first; its empty QVariant is what Filtrar reads as
    // "all shops".
    cmbOptica->insertItem(0, _("(Todas)"), QVariant());
    cmbOptica->setCurrentIndex(0);
    const QDate hoy = QDate::currentDate();
    datDesde->setDate(QDate(hoy.year(), hoy.month(), 1));
    // The last day follows the month's length: in February of a leap year the range is 1 to 29.
    datHasta->setDate(QDate(hoy.year(), hoy.month(), hoy.daysInMonth()));
  }
  // The blocked signals started no load, so the first one is made here, before the connections
  // exist.
  Filtrar();
  connect(cmbOptica, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { Filtrar(); }); });
  connect(datDesde, &QDateEdit::dateChanged, this, [this] { EjecutarProtegido([this] { Filtrar(); }); });
  connect(datHasta, &QDateEdit::dateChanged, this, [this] { EjecutarProtegido([this] { Filtrar(); }); });
}

void TfrmSMS_Historico::Filtrar() {
  TRelojEspera reloj;
  // Must be read before the dataset is closed and set again, which loses it. On the first call the
  // dataset is not open and there is nothing to keep.
  const QStringList agrupacion = cdsSMS->Active() ? grdSMS->Agrupacion() : QStringList();
  // No selection (index -1) gives a null value and so also means all shops.
  const QVariant optica = cmbOptica->currentIndex() >= 0 ? cmbOptica->currentData() : QVariant();
  cdsSMS->Close();
  // With all shops the 0 is only a filler, since TODAS = 1 already satisfies the condition.
  cdsSMS->ParamByName(QStringLiteral("EMP_ID")).SetValue(optica.isNull() ? QVariant(qint64(0)) : optica);
  cdsSMS->ParamByName(QStringLiteral("TODAS")).SetValue(optica.isNull() ? 1 : 0);
  // With 1 March and 31 March chosen, the limits are 1 March 00:00 and 1 April 00:00, so a message
  // sent on the 31st at 23:59:59 is listed.
  cdsSMS->ParamByName(QStringLiteral("DESDE")).SetValue(QDateTime(datDesde->Fecha(), QTime(0, 0)));
  // Up to the end of the "Hasta" day: before the midnight that follows it.
  cdsSMS->ParamByName(QStringLiteral("HASTA")).SetValue(QDateTime(datHasta->Fecha().addDays(1), QTime(0, 0)));
  cdsSMS->Open();
  auto columna = [this](const char* campo, const QString& titulo, bool visible = true) {
    TField* c = cdsSMS->FieldByName(QString::fromLatin1(campo));
    c->SetVisible(visible);
    c->SetDisplayLabel(titulo);
  };
  columna("SMS_ID", QStringLiteral("SMS_ID"), false);
  columna("SMS_FECHA", _("Fecha"));
  cdsSMS->FieldByName(QStringLiteral("SMS_FECHA"))->SetDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
  columna("EMP_NOMBRE_COMERCIAL", _("Óptica"));
  columna("EPL_NOMBRE_COMPLETO", _("Empleado"));
  columna("CLI_NOMBRE_COMPLETO", _("Cliente"));
  columna("SMS_MOVIL", _("Móvil"));
  columna("SMS_MENSAJE", _("Mensaje"));
  // A new model forgets its footer and grouping.
  grdSMS->SetDataSet(cdsSMS);
  grdSMS->SetEditable(false);
  grdSMS->AnadirCuenta(QStringLiteral("SMS_MENSAJE"), _("%1 Mensajes"));
  // Applied last, on the model that SetDataSet has just created.
  if (!agrupacion.isEmpty()) grdSMS->Agrupar(agrupacion);
}
