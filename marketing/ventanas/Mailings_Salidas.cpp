/*
 * Gives the mailing card its outputs: label and card sheets, an Access export, SMS messages and
 * promotion vouchers. ConectarSalidas ties each action to the card's button of that name and wraps
 * each click in EjecutarProtegido, so the actions simply throw on failure. Each button's action
 * passes PuertaSalida before producing anything; it runs the mailing first unless MAI_IMPRESO is
 * already set. The recipients are then read from the database by the mailing's key, not from the
 * card's controls.
 */
#include "marketing/ventanas/Mailings_Salidas.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <memory>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/Mensaje.h"
#include "marketing/Mailings_Combinar.h"
#include "marketing/Mailings_Exportar.h"
#include "marketing/Mailings_Salidas.h"
#include "marketing/Promocion_Data.h"
#include "marketing/SMS.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Promocion_Imprimir.h"
#include "report/ClientDataSetSource.h"
#include "report/Designer.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "platform/Procesos.h"
#include "report/Report.h"
#include "rtf/Rtf.h"

namespace Mailings {

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }

// Searches the card's output buttons by object name; null means the card has no such button, and
// ConectarSalidas then skips it.
QToolButton* Boton(TfrmMailings* card, const char* nombre) {
  for (QToolButton* b : card->botonesSalida)
    if (b->objectName() == QLatin1String(nombre)) return b;
  return nullptr;
}

qint64 IdMailing(TfrmMailings& card) { return card.cdsDatos->FieldByName(S("MAI_ID"))->AsLargeInt(); }

void ImprimirEtiquetas(TfrmMailings& card, THojaEtiquetas hoja) {
  if (!PuertaSalida(card)) return;
  int fila = 1, columna = 1;
  bool disenar = false;
  // The dialog fills in the starting row and column and whether to edit the template instead.
  // Cancelling it, or having no such dialog, ends the action.
  if (!Servicios().Productos.DemanarPosicioEtiqueta ||
      !Servicios().Productos.DemanarPosicioEtiqueta(&card, fila, columna, disenar))
    return;
  const QString ruta = QDir(CarpetaInformes()).filePath(PlantillaEtiquetas(hoja));
  // Designing opens the template and produces no labels; the card's rights decide whether the
  // template can be saved.
  if (disenar) {
    TfrxDesigner::Abrir(ruta, card.Derechos.PuedeGuardarPlantilla(), &card);
    return;
  }
  // The starting position becomes a number of blanks, counted by one function for label sheets and
  // by another for both kinds of card.
  const int blancas = hoja == THojaEtiquetas::Etiquetas ? EtiquetasEnBlanco(fila, columna) : CarnetsEnBlanco(fila, columna);
  TfrxPreparedReport paginas;
  {
    // The wait indicator lasts only for the preparation; its block closes before the preview
    // opens.
    TRelojEspera reloj;
    paginas = PrepararEtiquetas(card.cdsDatos->ConnectionName(), IdMailing(card), hoja, blancas);
  }
  TfrxPreview::Mostrar(std::move(paginas), card.windowTitle(), &card);
}

void Exportar(TfrmMailings& card) {
  if (!PuertaSalida(card)) return;
  QFileDialog dlg(&card, _("Guardar el Archivo de Exportación"));
  dlg.setObjectName(S("dlgExportar"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  // Asked below through the program's own question.
  dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setNameFilter(_("Microsoft Access 2000") + S(" (*.Mdb)"));
  // A name typed without an extension gets this one, so the test for an existing file below sees
  // the name that will really be written.
  dlg.setDefaultSuffix(S("Mdb"));
  dlg.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  dlg.selectFile(S("Exportacion.Mdb"));
  if (EjecutarModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString destino = dlg.selectedFiles().first();
  if (QFileInfo::exists(destino) &&
      !Confirmar(_("El archivo %1 ya existe.").arg(QDir::toNativeSeparators(destino)) + QLatin1Char('\r') +
                 _("¿ Desea sustituirlo ?")))
    return;
  // Without the data module the program folder comes from the platform.
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  const QString plantilla = QDir(carpeta).filePath(QString::fromLatin1(kPlantillaExportacion));
  TLentoraIni ini;
  const Plataforma::TConexionAccess conexion{ini.Texto(ClaveIni::AccessConexion), ini.Texto(ClaveIni::AccessIdentidad)};
  {
    TRelojEspera reloj;
    // Made without an owner, so the unique_ptr alone frees it, also when the export throws.
    std::unique_ptr<TClientDataSet> datos(
        AbrirDatosCarta(nullptr, card.cdsDatos->FieldByName(S("MAI_EMP_ID"))->AsLargeInt(), IdMailing(card)));
    ExportarClientes(*datos, plantilla, destino, conexion);
  }
  // Reached only when the export did not throw, so a failed one neither marks the mailing nor
  // announces a file.
  card.MarcarImpreso();
  MostrarInformacion(_("Los Clientes seleccionados han sido exportados a: ") + QDir::toNativeSeparators(destino));
}

// The letter as the card holds it (RTF, or plain text typed elsewhere).
void CargarCarta(const QByteArray& carta, QTextDocument& doc) {
  // Leading blanks are skipped for this test only; either branch gets the whole text.
  if (carta.trimmed().startsWith("{\\rtf")) {
    Rtf::Leer(carta, doc);
  } else {
    doc.setPlainText(QString::fromUtf8(carta));
  }
}

// Names a recipient in the sending report; the code tells apart two clients with the same name.
QString Referencia(const TClientDataSet& datos) {
  return datos.FieldByName(S("CLI_NOMBRE"))->AsString() + QLatin1Char(' ') + datos.FieldByName(S("CLI_APELLIDOS"))->AsString() +
         S(" (") + _("Código") + datos.FieldByName(S("ID"))->AsString() + QLatin1Char(')');
}

// Makes every check before the first message goes out: the letter, the user's consent, the
// account, the balance and the mobile numbers. After that the messages leave one by one and cannot
// be taken back, so a check added later belongs before the loop.
void EnviarSMS(TfrmMailings& card) {
  if (!PuertaSalida(card)) return;
  const QByteArray carta = card.cdsDatos->FieldByName(S("MAI_CARTA"))->AsString().toUtf8();
  if (carta.trimmed().isEmpty()) {
    MostrarAviso(_("Aún no has creado la Carta a enviar"));
    return;
  }
  if (!Confirmar(_("¿ Está seguro que desea enviar los Mensajes del Mailing por SMS ?") + QLatin1Char('\r') +
                 _("Estos Mensajes se enviarán en formato de texto plano.")))
    return;
  std::unique_ptr<TdmSMS> sms(CrearModuloSMS(nullptr));
  if (!sms) return;  // told which account is missing
  std::unique_ptr<TClientDataSet> datos(
      AbrirDatosCarta(nullptr, card.cdsDatos->FieldByName(S("MAI_EMP_ID"))->AsLargeInt(), IdMailing(card)));
  {
    TRelojEspera reloj;
    const int saldo = sms->Saldo();
    // Released before the notices below, which wait for the user.
    reloj.Soltar();
    // Must come before the comparison: -1 is also below the number of recipients, and a failed
    // connection would be reported as a lack of balance.
    if (saldo == -1) {
      MostrarAviso(_("No se ha podido conectar con el Servicio SMS o no está configurado correctamente"));
      return;
    }
    // Counts one unit per recipient: a balance of 3 for 4 recipients stops here, with nothing
    // sent.
    if (saldo < datos->RecordCount()) {
      MostrarAviso(_("No tiene Saldo disponible para enviar a todos los clientes seleccionados"));
      return;
    }
  }
  bool faltan = false;
  // Goes through the whole list so that each missing number is named in one pass. A single one is
  // enough to send nothing.
  for (datos->First(); !datos->Eof(); datos->Next())
    if (datos->FieldByName(S("CLI_MOVIL_CLAVE"))->AsString().trimmed().isEmpty()) {
      faltan = true;
      MostrarAviso(_("El Cliente ") + datos->FieldByName(S("CLI_NOMBRE"))->AsString() + QLatin1Char(' ') +
                   datos->FieldByName(S("CLI_APELLIDOS"))->AsString() + S(" (") + datos->FieldByName(S("ID"))->AsString() +
                   S(") ") + _("no tiene nº de móvil"));
    }
  if (faltan) {
    MostrarAviso(_("Por favor, introduzca los nº móviles que faltan y vuelva a intentar el envío"));
    return;
  }
  const std::vector<TCampoCarta> campos = CamposCartaDataModule();
  // Done before the loop, so an error raised here comes while nothing has been sent yet.
  ComprobarCamposCarta(campos);
  int enviados = 0;
  QStringList rechazados;
  QString fallo;
  {
    TMensajeEspera espera(_("Enviamdo SMS's ..."));
    for (datos->First(); !datos->Eof(); datos->Next()) {
      const QString referencia = Referencia(*datos);
      try {
        // Loaded afresh for each recipient, because CombinarCarta fills in the document it is
        // given; a shared one would carry the first client's data to the next.
        QTextDocument doc;
        CargarCarta(carta, doc);
        CombinarCarta(doc, campos, *datos);
        // Every answer counts: a refusal is reported, never taken as sent.
        if (sms->Enviar(QString(), datos->FieldByName(S("CLI_MOVIL_CLAVE"))->AsString().trimmed(), doc.toPlainText(),
                        datos->FieldByName(S("ID"))->AsLargeInt(), referencia))
          ++enviados;
        else
          rechazados << referencia;
      } catch (const std::exception& e) {
        // An exception ends the run, while a refusal lets it go on. With 10 recipients, two sent,
        // one refused and an error on the fourth, the summary says 2 of 10, lists the refused one,
        // and the error names the fourth.
        fallo = _("Se ha producido el siguiente error durante el Envío: ") + QLatin1Char('\r') + QString::fromUtf8(e.what()) +
                SaltosLinea(2) + _("Cliente: ") + referencia;
        break;
      }
    }
  }
  QString resumen = _("SMS enviados: %1 de %2").arg(enviados).arg(datos->RecordCount());
  if (!rechazados.isEmpty()) resumen += SaltosLinea(2) + _("No aceptados por el Servicio SMS:") + QLatin1Char('\n') + rechazados.join(QLatin1Char('\n'));
  if (!fallo.isEmpty()) {
    // The summary goes along with the error because the messages sent before it have already left.
    MostrarAviso(fallo + SaltosLinea(2) + resumen);
  } else if (!rechazados.isEmpty()) {
    MostrarAviso(resumen);
  }
}

// The fixed promotions (an amount or a percentage), by name; the menu offers each when there
// are several.
TClientDataSet* PromocionesFijas(TfrmMailings* card) {
  // Created on first use as the card's child and found by name afterwards, so later clicks share
  // one dataset and it goes away with the card.
  auto* cds = card->findChild<TClientDataSet*>(S("cdsPromociones"));
  if (!cds) {
    cds = new TClientDataSet(card);
    cds->setObjectName(S("cdsPromociones"));
    cds->SetConnectionName(card->cdsDatos->ConnectionName());
    cds->SetCommandText(S("SELECT PRM_ID, PRM_CONCEPTO, PRM_FECHA_DESDE, PRM_FECHA_HASTA, PRM_PER_UN_SOLO_USO, PRM_VALIDEZ, "
                          "PRM_PER_IMPORTE_FIJO, PRM_PER_PORCENTAJE_FIJO FROM AX_PROMOCIONES "
                          "WHERE PRM_PER_IMPORTE_FIJO IS NOT NULL OR PRM_PER_PORCENTAJE_FIJO IS NOT NULL ORDER BY PRM_CONCEPTO"));
  }
  return cds;
}

// Makes the vouchers first, then marks the card and saves it. If CrearPromocionMailing returns
// false the mark stays unset, and the button will offer to make them again.
void CrearVales(TfrmMailings& card, qint64 idPromocion) {
  const QDate fecha = card.cdsDatos->FieldByName(S("MAI_FECHA"))->AsDateTime().date();
  if (!dmPromocion_Data().CrearPromocionMailing(IdMailing(card), idPromocion, fecha, true)) return;
  if (!card.cdsDatos->Editing()) card.cdsDatos->Edit();
  // This mark turns the next click on the button from making vouchers into printing them.
  card.cdsDatos->FieldByName(S("MAI_PROMOCION_CREADA"))->SetValue(1);
  card.Guardar(false);
}

// The card is saved first because the vouchers are tied to the mailing's stored key; a key of 0 or
// less means there is none. What follows depends on the state: vouchers already made are printed,
// a single promotion is used directly, and several are offered in the menu.
void Promociones(TfrmMailings& card, QMenu* menu) {
  if (!card.Guardar(true) || card.Clave() <= 0) return;
  if (!PuertaSalida(card)) return;
  TClientDataSet* fijas = PromocionesFijas(&card);
  if (!fijas->Active()) fijas->Open();
  if (card.cdsDatos->FieldByName(S("MAI_PROMOCION_CREADA"))->AsInteger() != 0) {
    // The mailing's vouchers, whichever promotion they were made of: the list's first promotion
    // need not be the one chosen from the menu.
    ImprimirPromocion(&card, QVariant(), IdMailing(card), QVariant());
    return;
  }
  if (fijas->IsEmpty()) {
    MostrarAviso(_("No hay ninguna Promoción definida"));
    return;
  }
  if (fijas->RecordCount() == 1) {
    fijas->First();
    CrearVales(card, fijas->FieldByName(S("PRM_ID"))->AsLargeInt());
    return;
  }
  // The menu lives as long as the card and is used again, so without this each click would add the
  // same promotions once more.
  menu->clear();
  for (fijas->First(); !fijas->Eof(); fijas->Next()) {
    QAction* a = menu->addAction(fijas->FieldByName(S("PRM_CONCEPTO"))->AsString());
    a->setData(fijas->FieldByName(S("PRM_ID"))->Value());
  }
  fijas->First();
  // popup returns at once. The choice arrives later through the menu's triggered signal, connected
  // in ConectarSalidas, and the key stored in the action says which promotion it was.
  menu->popup(QCursor::pos());
}
}  // namespace

// Tells whether the card may produce output. An empty dataset passes only while it is being
// edited, as a new card may be. A mailing already marked in MAI_IMPRESO is not run again;
// otherwise the answer is that of EjecutarMailing.
bool PuertaSalida(TfrmMailings& card) {
  if (!card.cdsDatos->Active() || (card.cdsDatos->IsEmpty() && !card.cdsDatos->Editing())) return false;
  if (card.cdsDatos->FieldByName(S("MAI_IMPRESO"))->AsInteger() != 0) return true;
  return card.EjecutarMailing();
}

QString PlantillaEtiquetas(THojaEtiquetas hoja) {
  // There is no default branch, so the compiler can warn when a new sheet kind is left out; until
  // it is handled, it would get the label template.
  switch (hoja) {
    case THojaEtiquetas::Carnets:
      return S("Cliente_Carnet.frf");
    case THojaEtiquetas::CarnetsFoto:
      return S("Cliente_Carnet_Foto.frf");
    case THojaEtiquetas::Etiquetas:
      break;
  }
  return S("Mailings_Etiquetas.frf");
}

// Builds the finished pages for one sheet kind. The dataset, the report and the source are local,
// so everything that reads the recipients must happen before the return.
TfrxPreparedReport PrepararEtiquetas(const QString& conexion, qint64 idMailing, THojaEtiquetas hoja, int blancas) {
  TClientDataSet datos;
  datos.setObjectName(S("cdsCliente"));
  AbrirDatosEtiquetas(datos, conexion, idMailing, blancas);
  TfrxReport informe;
  // The program installs the translation of report texts for every report at start.
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
  informe.CargarPlantilla(QDir(CarpetaInformes()).filePath(PlantillaEtiquetas(hoja)));
  TfrxClientDataSetSource fuente(S("fdsClientes"), &datos);
  // Registered before Preparar, which reads the recipients through it.
  informe.RegistrarDatos(&fuente);
  return informe.Preparar();
}

// Call it once per card: a second call would add another menu and a second connection to each
// button, so one click would act twice.
void ConectarSalidas(TfrmMailings* card) {
  auto* menu = new QMenu(card);
  menu->setObjectName(S("mnuPromociones"));
  // The handlers hold this guarded pointer, and do nothing once the card is gone.
  QPointer<TfrmMailings> f(card);
  QObject::connect(menu, &QMenu::triggered, card, [f](QAction* a) {
    if (f) EjecutarProtegido([&] { CrearVales(*f, a->data().toLongLong()); });
  });
  // Enables the button as it connects it; a card without that button is skipped and gives null.
  auto conectar = [&](const char* nombre, std::function<void(TfrmMailings&)> orden) -> QToolButton* {
    QToolButton* b = Boton(card, nombre);
    if (!b) return nullptr;
    b->setEnabled(true);
    QObject::connect(b, &QToolButton::clicked, card, [f, orden = std::move(orden)] {
      if (f) EjecutarProtegido([&] { orden(*f); });
    });
    return b;
  };
  // The label sheets ask their start position through the products' dialog.
  const bool posicion = bool(Servicios().Productos.DemanarPosicioEtiqueta);
  // This has to come after conectar, which enables each button it finds. Without the position
  // dialog the three are disabled again. The service is tested once, here, so one registered later
  // does not wake them.
  for (QToolButton* b : {conectar("btnImprimirEtiquetas", [](TfrmMailings& c) { ImprimirEtiquetas(c, THojaEtiquetas::Etiquetas); }),
                         conectar("btnCarnets", [](TfrmMailings& c) { ImprimirEtiquetas(c, THojaEtiquetas::Carnets); }),
                         conectar("btnFotos", [](TfrmMailings& c) { ImprimirEtiquetas(c, THojaEtiquetas::CarnetsFoto); })})
    if (b) b->setEnabled(posicion);
  conectar("btnSMS", [](TfrmMailings& c) { EnviarSMS(c); });
  conectar("btnExportar", [](TfrmMailings& c) { Exportar(c); });
  // The menu is the card's child, so the captured pointer stays good for as long as the button can
  // be clicked.
  conectar("btnPromociones", [menu](TfrmMailings& c) { Promociones(c, menu); });
}

}  // namespace Mailings
