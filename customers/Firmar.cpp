/*
 * Collects a customer's handwritten signature on a consent text, stores it as a JPEG in the
 * customer's row and prints the signed text. Mouse and pen events share one drawing path on the
 * panel, which tells the window about strokes through callbacks. The window loads the customer and
 * the text in force, decides which text and signature to show, composes the text and allows saving
 * only when there is one. Changes to cdsLOPD stay in memory for the screen and the print, while
 * cdsGuardarFirma writes to the database. Abrir must return true before the window is shown.
 */
#include "customers/Firmar.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTabletEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/Firmar_Texto.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "rtf/Rtf.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The designed client area, whose ratio the window keeps at any screen width.
constexpr int kAnchoCliente = 848;
constexpr int kAltoCliente = 560;
// The installation and customer language that selects the Catalan texts: language 2, which a
// database keeps as 2 or, as the first day's rows are keyed (number x 100 + site), as 2xx.
constexpr qint64 kIdiomaCatalan = 2;
// Both 2 and 205 are Catalan, since 205 / 100 is 2, while 301 gives 3 and is not. Numbers below
// 100 match only as a plain 2, so 20 is not Catalan, nor is the 0 used for a null language.
bool EsCatalan(qint64 idioma) { return idioma == kIdiomaCatalan || (idioma >= 100 && idioma / 100 == kIdiomaCatalan); }
const QColor kVerdeEscribiendo(6, 172, 65);

const char* const kInformeCastellano = "Cliente_ConformidadLOPD_3_cas.frf";
const char* const kInformeCatalan = "Cliente_ConformidadLOPD_3_cat.frf";

// The shop columns the text prints, copied with the text being signed.
const char* const kColumnasOptica[] = {"EMP_NOMBRE_COMERCIAL", "EMP_RAZON_SOCIAL", "EMP_CIF", "EMP_LOPD_TITULAR",
                                       "EMP_LOPD_NIF", "EMP_DIRECCION", "EMP_CODIGO_POSTAL", "EMP_POBLACION",
                                       "EMP_PROVINCIA", "EMP_TELF_1", "EMP_TELF_2", "EMP_FAX", "EMP_E_MAIL"};

// Builds the select list with the table alias, as in "E.EMP_NOMBRE_COMERCIAL, E.EMP_RAZON_SOCIAL,
// ...". Both queries use it and PrepararFirma copies by the same array, so a column added there
// reaches all three places.
QString ColumnasOptica(const char* alias) {
  QStringList c;
  for (const char* n : kColumnasOptica) c << QString::fromLatin1(alias) + QLatin1Char('.') + QString::fromLatin1(n);
  return c.join(QStringLiteral(", "));
}

QString Fecha(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The stored text as the reader takes it (the editor keeps RTF as Latin-1 text).
QByteArray BytesTexto(const QString& t) { return Rtf::EsRtf(t.toLatin1()) ? t.toLatin1() : t.toUtf8(); }

}  // namespace

// --- the panel ------------------------------------------------------------------------------------

TPanelFirma::TPanelFirma(QWidget* padre) : QWidget(padre) {
  setObjectName(S("pnlFirma"));
  // paintEvent covers the whole widget with the image, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // With tracking on, pen moves also arrive while the pen hovers; Mover drops them because no
  // stroke has begun.
  setAttribute(Qt::WA_TabletTracking);
  setMinimumSize(kAncho / 4, kAlto / 4);
  setCursor(Qt::CrossCursor);
  Limpiar();
}

// The pen is scaled with the panel, so a signature drawn on a large or small panel has about the
// same thickness once brought to kAncho. It never falls below one pixel.
int TPanelFirma::AnchoPluma() const { return qMax(1, width() * kPluma / kAncho); }

void TPanelFirma::Limpiar() {
  // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
  lienzo_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  lienzo_.fill(Qt::white);
  guardada_ = false;
  escribiendo_ = false;
  update();
}

void TPanelFirma::MostrarImagen(const QImage& imagen) {
  // Limpiar has to come first: it resets guardada_, which is set again only once the picture is
  // drawn. While it is set, Empezar refuses new strokes.
  Limpiar();
  QPainter p(&lienzo_);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(lienzo_.rect(), imagen);
  guardada_ = true;
  update();
}

void TPanelFirma::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, lienzo_);
}

void TPanelFirma::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (lienzo_.size() == size()) return;
  // What was drawn stays where it was; the new area is white.
  QImage nuevo(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  nuevo.fill(Qt::white);
  QPainter p(&nuevo);
  // A stored signature is stretched to the new size. A drawing in progress is not scaled, so
  // whatever lies beyond a smaller panel is cut off.
  if (guardada_) p.drawImage(nuevo.rect(), lienzo_);
  else p.drawImage(0, 0, lienzo_);
  // The painter must let go of the image before it is assigned to lienzo_.
  p.end();
  lienzo_ = nuevo;
}

void TPanelFirma::Empezar(const QPoint& p) {
  // Over a stored signature a stroke is refused and only reported. escribiendo_ stays false, so
  // the moves and the release that follow do nothing.
  if (guardada_) {
    if (AlRechazar) AlRechazar();
    return;
  }
  ultimo_ = p;
  escribiendo_ = true;
  // Cleared on each press, so Terminar can tell a click from a stroke.
  movido_ = false;
  if (AlEmpezar) AlEmpezar();
}

void TPanelFirma::Mover(const QPoint& p) {
  if (!escribiendo_) return;
  QPainter g(&lienzo_);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(Qt::blue, AnchoPluma(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Each move adds a segment from the last point, and the round caps hide the joints between them.
  g.drawLine(ultimo_, p);
  ultimo_ = p;
  movido_ = true;
  update();
}

void TPanelFirma::Terminar() {
  if (!escribiendo_) return;
  if (!movido_) {
    // A click leaves a dot the pen's width across.
    const int w = AnchoPluma();
    QPainter g(&lienzo_);
    g.setPen(QPen(Qt::blue, 1));
    g.setBrush(Qt::blue);
    // QRect counts both corners, hence w - 1: a width of 4 at (10, 10) ends at (13, 13).
    g.drawEllipse(QRect(ultimo_, ultimo_ + QPoint(w - 1, w - 1)));
    update();
  }
  // The stroke is over before the callback runs, so a handler that clears the panel finds no
  // stroke open.
  escribiendo_ = false;
  if (AlTerminar) AlTerminar();
}

void TPanelFirma::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Empezar(e->position().toPoint());
}
void TPanelFirma::mouseMoveEvent(QMouseEvent* e) { Mover(e->position().toPoint()); }
void TPanelFirma::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Terminar();
}

// Pen events take the same three steps as the mouse, so both devices obey the same rules.
void TPanelFirma::tabletEvent(QTabletEvent* e) {
  const QPoint p = e->position().toPoint();
  switch (e->type()) {
    case QEvent::TabletPress: Empezar(p); break;
    case QEvent::TabletMove: Mover(p); break;
    case QEvent::TabletRelease: Terminar(); break;
    default: break;
  }
  e->accept();  // no mouse event is made from it as well
}

// --- the window -----------------------------------------------------------------------------------

TfrmFirmar::TfrmFirmar(qint64 idCliente)
    : QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      IdCliente(idCliente) {
  setObjectName(S("frmFirmar"));
  setWindowTitle(_("Firmar Documento"));
  const QString conexion = QString::fromLatin1(TdmData::NombreConexion);
  // Creates a dataset owned by the window and leaves it closed; parameters are set just before
  // each one is opened.
  auto nuevo = [&](const char* nombre, const QString& sql) {
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(S(nombre));
    ds->SetConnectionName(conexion);
    ds->SetCommandText(sql);
    return ds;
  };
  // The customer with the text he signed and that text's shop; the shop key under its own name,
  // apart from the employer column CLI_EMPRESA. The composed text is a column of the row read
  // only, for the print.
  cdsLOPD = nuevo("cdsLOPD",
                  QStringLiteral("SELECT C.ID AS CLI_ID, C.ID_EMPRESA AS CLI_ID_EMPRESA, C.CLI_IDI_ID, C.CLI_NOMBRE, "
                                 "C.CLI_APELLIDOS, C.CLI_NIF, C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_EDAD, C.CLI_LOPD_ID, "
                                 "C.CLI_LOPD_FECHA_CONFORMIDAD, C.CLI_LOPD_REPRESENTANTE_LEGAL, "
                                 "C.CLI_LOPD_REPRESENTANTE_NIF, C.CLI_LOPD_FIRMA, C.CLI_LOPD_FECHA_FIRMA, C.CLI_FECHA_ACT, "
                                 "L.LOP_ID, L.LOP_EMP_ID, L.LOP_IDI_ID, L.LOP_FECHA, L.LOP_FECHA_FIN, L.LOP_TEXTO, %1, "
                                 "CAST(NULL AS BLOB SUB_TYPE TEXT) AS TEXTO_FIRMA "
                                 "FROM CL_CLIENTES C "
                                 "LEFT JOIN CL_LOPD_TEXTO L ON L.LOP_ID = C.CLI_LOPD_ID "
                                 "LEFT JOIN AX_EMPRESAS E ON E.ID = L.LOP_EMP_ID "
                                 "WHERE C.ID = :CLI_ID")
                      .arg(ColumnasOptica("E")));
  // Finds the text in force for a shop and language. Dates are compared by day with both ends
  // included, so a text ending today still counts, and a null end date means no limit. When
  // several qualify, the highest LOP_ID wins.
  cdsUltimoTextoLOPD =
      nuevo("cdsUltimoTextoLOPD",
            QStringLiteral("SELECT FIRST 1 L.LOP_ID, L.LOP_EMP_ID, L.LOP_IDI_ID, L.LOP_FECHA, L.LOP_FECHA_FIN, L.LOP_TEXTO, %1 "
                           "FROM CL_LOPD_TEXTO L LEFT JOIN AX_EMPRESAS E ON E.ID = L.LOP_EMP_ID "
                           "WHERE L.LOP_EMP_ID = :EMP_ID AND L.LOP_IDI_ID = :IDIOMA "
                           "AND CAST(L.LOP_FECHA AS DATE) <= CURRENT_DATE "
                           "AND (L.LOP_FECHA_FIN IS NULL OR CAST(L.LOP_FECHA_FIN AS DATE) >= CURRENT_DATE) "
                           "ORDER BY L.LOP_ID DESC")
                .arg(ColumnasOptica("E")));
  cdsGuardarFirma = nuevo("cdsGuardarFirma",
                          QStringLiteral("SELECT ID, CLI_NOMBRE, CLI_APELLIDOS, CLI_NIF, CLI_FECHA_ACT, "
                                         "CLI_LOPD_FECHA_CONFORMIDAD, CLI_LOPD_FIRMA, CLI_LOPD_FECHA_FIRMA, CLI_LOPD_ID "
                                         "FROM CL_CLIENTES WHERE ID = :CLI_ID"));
  // This dataset carries the update, so it is told its table and key. It selects only customer
  // columns, without the joins of cdsLOPD.
  cdsGuardarFirma->SetUpdateTableName(S("CL_CLIENTES"));
  cdsGuardarFirma->SetKeyFields(S("ID"));

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto* barra = new QToolBar(this);
  barra->setObjectName(S("barFirmar"));
  barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto boton = [&](QToolButton*& b, const char* nombre, const char* texto) {
    b = new QToolButton(barra);
    b->setObjectName(S(nombre));
    b->setText(_(texto));
    barra->addWidget(b);
  };
  boton(btnImprimir, "btnImprimir", "Imprimir");
  boton(btnSalir, "btnSalir", "Salir");
  l->addWidget(barra);

  pgcFirmar = new QTabWidget(this);
  pgcFirmar->setObjectName(S("pgcFirmar"));
  l->addWidget(pgcFirmar, 1);
  txtConsentimiento = new QTextEdit(pgcFirmar);
  txtConsentimiento->setObjectName(S("txtConsentimiento"));
  txtConsentimiento->setReadOnly(true);
  pgcFirmar->addTab(txtConsentimiento, _("Consentimiento"));

  auto* firmar = new QWidget(pgcFirmar);
  firmar->setObjectName(S("tabFirmar"));
  auto* fl = new QVBoxLayout(firmar);
  fl->setContentsMargins(8, 8, 8, 8);
  pnlFirma = new TPanelFirma(firmar);
  fl->addWidget(pnlFirma, 1);
  auto* pie = new QHBoxLayout();
  lblFechaFirma = new QLabel(_("Fecha firma:"), firmar);
  lblFechaFirma->setObjectName(S("lblFechaFirma"));
  lblFecha = new QLabel(firmar);
  lblFecha->setObjectName(S("lblFecha"));
  lblEscribiendo = new QLabel(firmar);
  lblEscribiendo->setObjectName(S("lblEscribiendo"));
  lblEscribiendo->setFixedSize(24, 24);
  lblEscribiendo->setFrameShape(QFrame::Box);
  lblEscribiendo->setAutoFillBackground(true);
  pie->addWidget(lblFechaFirma);
  pie->addWidget(lblFecha);
  pie->addSpacing(12);
  pie->addWidget(lblEscribiendo);
  pie->addStretch();
  auto pulsador = [&](QPushButton*& b, const char* nombre, const char* texto) {
    b = new QPushButton(_(texto), firmar);
    b->setObjectName(S(nombre));
    // Otherwise QDialog would let the Enter key press one of these buttons.
    b->setAutoDefault(false);
    pie->addWidget(b);
  };
  pulsador(btnGuardar, "btnGuardar", "Guardar");
  pulsador(btnCancelar, "btnCancelar", "Cancelar");
  pulsador(btnBorrar, "btnBorrar", "Borrar");
  fl->addLayout(pie);
  pgcFirmar->addTab(firmar, _("Firmar"));

  connect(pgcFirmar, &QTabWidget::currentChanged, this, [this](int i) {
    if (pgcFirmar->widget(i) == txtConsentimiento) txtConsentimiento->setFocus();
  });
  pnlFirma->AlEmpezar = [this] { Escribiendo(true); };
  // Any finished stroke, even a single dot, counts as a new signature to be saved. Showing a
  // stored picture does not.
  pnlFirma->AlTerminar = [this] {
    Firmado = true;
    Escribiendo(false);
  };
  pnlFirma->AlRechazar = [] { MostrarAviso(_("Para recoger de nuevo la firma borre antes el panel de firma.")); };
  // Wraps a member function as a slot, so each button's action runs inside EjecutarProtegido.
  auto protegido = [this](void (TfrmFirmar::*f)()) { return [this, f] { EjecutarProtegido([this, f] { (this->*f)(); }); }; };
  connect(btnGuardar, &QPushButton::clicked, this, protegido(&TfrmFirmar::Guardar));
  connect(btnCancelar, &QPushButton::clicked, this, protegido(&TfrmFirmar::Cancelar));
  connect(btnBorrar, &QPushButton::clicked, this, protegido(&TfrmFirmar::Borrar));
  connect(btnImprimir, &QToolButton::clicked, this, protegido(&TfrmFirmar::Imprimir));
  connect(btnSalir, &QToolButton::clicked, this, protegido(&TfrmFirmar::Cancelar));
}

TfrmFirmar::~TfrmFirmar() = default;

// The non-modal way in. The window deletes itself on closing, so the caller must not delete it and
// the returned pointer is good only while it is open. The result is nullptr when Abrir gives up.
// alFirmar receives the normalised picture after a successful save.
TfrmFirmar* TfrmFirmar::CreateFirma(qint64 idCliente, std::function<void(const QImage&)> alFirmar) {
  auto* f = new TfrmFirmar(idCliente);
  f->AlFirmar = std::move(alFirmar);
  f->setAttribute(Qt::WA_DeleteOnClose);
  if (!f->Abrir()) {
    delete f;
    return nullptr;
  }
  f->show();
  f->raise();
  f->activateWindow();
  return f;
}

TfrmFirmar* TfrmFirmar::CreateCliente(qint64 idCliente) { return CreateFirma(idCliente, {}); }

bool TfrmFirmar::CapturarFirma(QImage& imagen, qint64 idCliente) {
  std::unique_ptr<TfrmFirmar> f(new TfrmFirmar(idCliente));
  if (!f->Abrir()) return false;
  // Makes Cerrar end the dialog with a result and keeps iGuardar from calling AlFirmar.
  f->modal_ = true;
  f->setModal(true);
  const int r = EjecutarModal(f.get());
  // Accepting without a new drawing, as when a stored signature is simply kept, returns false and
  // leaves imagen untouched.
  if (r != QDialog::Accepted || !f->Firmado) return false;
  // The deep copy outlives the window, which is destroyed on return. It has the panel's size, not
  // the normalised one.
  imagen = f->pnlFirma->Dibujo().copy();
  return true;
}

// The checks run in this order so that fields are read only when there is a row. A text of spaces
// alone counts as none. Saving, printing and the panel all depend on this answer.
bool TfrmFirmar::HayTexto() const {
  return cdsLOPD->Active() && !cdsLOPD->IsEmpty() && !cdsLOPD->FieldByName(S("CLI_LOPD_ID"))->IsNull() &&
         !cdsLOPD->FieldByName(S("LOP_TEXTO"))->AsString().trimmed().isEmpty();
}

bool TfrmFirmar::Abrir() {
  // Four fifths of the screen across, the designed proportions down.
  const QScreen* pantalla = QGuiApplication::primaryScreen();
  const QRect zona = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 768);
  const int ancho = (pantalla ? pantalla->geometry().width() : 1024) * 4 / 5;
  // On a screen 1920 wide the window is 1536 across, and 1536 / (848 / 560) rounds to 1014 down.
  const int alto = qRound(ancho / (double(kAnchoCliente) / kAltoCliente));
  resize(ancho, alto);
  move(zona.center() - QPoint(ancho / 2, alto / 2));
  // Opens on the signing tab, the second one added.
  pgcFirmar->setCurrentIndex(1);
  LimpiarPanel();
  // Read before any stroke, as this is the colour Escribiendo puts back when a stroke ends.
  colorIndicador_ = lblEscribiendo->palette().color(QPalette::Window);
  InformeFirma = S(kInformeCastellano);
  btnGuardar->setEnabled(false);
  btnImprimir->setEnabled(false);
  // With no customer there is nothing to load, and saving and printing stay disabled.
  if (IdCliente <= 0) return true;

  try {
    cdsLOPD->ParamByName(S("CLI_ID")).SetValue(IdCliente);
    cdsLOPD->Open();
    // The joined text and shop columns and TEXTO_FIRMA are assigned further on, in memory, so
    // read-only marks must go first.
    for (int i = 0; i < cdsLOPD->FieldCount(); ++i) cdsLOPD->Fields(i)->SetReadOnly(false);
    // A missing customer gives a null language. In SQL an equality with null matches no row, so no
    // text is found for it.
    const QVariant idioma = cdsLOPD->IsEmpty() ? QVariant() : cdsLOPD->FieldByName(S("CLI_IDI_ID"))->Value();
    cdsUltimoTextoLOPD->ParamByName(S("EMP_ID")).SetValue(dmData ? dmData->Config().CFG_EMP_ID() : QVariant());
    cdsUltimoTextoLOPD->ParamByName(S("IDIOMA")).SetValue(idioma);
    cdsUltimoTextoLOPD->Open();
    if (EsCatalan(VariantAEntero(idioma, 0))) InformeFirma = S(kInformeCatalan);
  } catch (const std::exception& e) {
    // The error is shown and the flow goes on; the check below then asks whether to continue
    // without the customer's row.
    MostrarAviso(_("Error al procesar los datos.") + SaltosLinea(2) + QString::fromUtf8(e.what()));
  }
  if (!cdsLOPD->Active() || cdsLOPD->IsEmpty()) {
    if (ConfirmarCancelar(_("Error al cargar el texto del consentimiento LOPD. ¿Desea continuar?")) != Respuesta::Si)
      return false;
  }
  // The holder of the data file is the one of the shop that publishes the text in force.
  if (cdsUltimoTextoLOPD->Active() && !cdsUltimoTextoLOPD->IsEmpty() &&
      cdsUltimoTextoLOPD->FieldByName(S("EMP_LOPD_TITULAR"))->AsString().trimmed().isEmpty()) {
    // Accepting opens the shop's card at the publishing shop and gives up this window. Declining
    // goes on with the signature.
    if (Confirmar(_("No se ha especificado el Titular del Archivo de Datos, ¿quiere hacerlo ahora?"))) {
      AbrirFicha(S("TfrmDatosOptica"), {nullptr, cdsUltimoTextoLOPD->FieldByName(S("LOP_EMP_ID"))->Value(), {}, {}, nullptr});
      return false;
    }
  }
  if (dmData && EsCatalan(dmData->Config().CFG_IDI_ID())) lblFechaFirma->setText(S("Data signatura:"));
  if (cdsLOPD->Active() && !cdsLOPD->IsEmpty()) {
    // The order matters: PrepararFirma chooses the text and sets whether the panel shows a stored
    // signature, and ComponerTexto reads both.
    PrepararFirma();
    ComponerTexto();
  }
  btnGuardar->setEnabled(HayTexto());
  btnImprimir->setEnabled(HayTexto());
  pnlFirma->setEnabled(HayTexto());
  return true;
}

// Decides between showing the stored signature and collecting a new one. With none stored it
// collects. With one stored it collects again if the signed text has no shop or belongs to another
// than the text in force, and asks the user if the text in force is later than the signed one. If
// no text is in force, the stored signature is shown.
void TfrmFirmar::PrepararFirma() {
  const bool guardada = !cdsLOPD->FieldByName(S("CLI_LOPD_FIRMA"))->Value().toByteArray().isEmpty();
  const bool hayUltimo = cdsUltimoTextoLOPD->Active() && !cdsUltimoTextoLOPD->IsEmpty();
  bool recoger = !guardada;
  if (guardada && hayUltimo) {
    const QVariant opticaFirmada = cdsLOPD->FieldByName(S("LOP_EMP_ID"))->Value();
    const QVariant opticaUltimo = cdsUltimoTextoLOPD->FieldByName(S("LOP_EMP_ID"))->Value();
    // A signed text that no longer exists also comes back with a null shop, because of the LEFT
    // JOIN.
    if (opticaFirmada.isNull() || VariantAEntero(opticaFirmada, 0) != VariantAEntero(opticaUltimo, 0)) {
      recoger = true;
    } else if (cdsUltimoTextoLOPD->FieldByName(S("LOP_FECHA"))->AsDateTime() >
               cdsLOPD->FieldByName(S("LOP_FECHA"))->AsDateTime()) {
      recoger = Confirmar(SaltosLinea({_("Existe un texto de consentimiento posterior al que firmó el cliente."),
                                       _("¿Desea recoger la firma para el nuevo texto?")}));
    }
  }
  // Remembered so that iGuardar can accept an untouched panel when the customer has already
  // signed.
  guardadoAlgunaVez_ = guardada;
  if (!recoger) {
    MostrarFirmaGuardada();
    const QVariant f = cdsLOPD->FieldByName(S("CLI_LOPD_FECHA_FIRMA"))->Value();
    // A null date becomes an invalid QDate, which PonerFecha shows as an empty label.
    PonerFecha(f.isNull() ? QDate() : f.toDateTime().date());
    return;
  }
  PonerFecha(QDate::currentDate());
  if (!hayUltimo) {
    // The text he signed (if any) is no longer offered: there is nothing to sign.
    cdsLOPD->Edit();
    // Clearing both columns makes HayTexto false, so Abrir then disables saving, printing and the
    // panel. This changes only the row in memory.
    cdsLOPD->FieldByName(S("CLI_LOPD_ID"))->SetValue(QVariant());
    cdsLOPD->FieldByName(S("LOP_TEXTO"))->SetValue(QVariant());
    cdsLOPD->Post();
    MostrarAviso(_("No hay ningún texto de consentimiento en vigor para el idioma del cliente."));
    return;
  }
  // The text shown and printed is the one to be signed.
  cdsLOPD->Edit();
  // iGuardar later stores this key with the signature, which ties the signature to the text on
  // screen.
  cdsLOPD->FieldByName(S("CLI_LOPD_ID"))->SetValue(cdsUltimoTextoLOPD->FieldByName(S("LOP_ID"))->Value());
  for (const char* c : {"LOP_ID", "LOP_EMP_ID", "LOP_IDI_ID", "LOP_FECHA", "LOP_FECHA_FIN", "LOP_TEXTO"})
    cdsLOPD->FieldByName(S(c))->SetValue(cdsUltimoTextoLOPD->FieldByName(S(c))->Value());
  // The shop data goes along with the text, so the composed text names the shop that publishes it.
  for (const char* c : kColumnasOptica) cdsLOPD->FieldByName(S(c))->SetValue(cdsUltimoTextoLOPD->FieldByName(S(c))->Value());
  cdsLOPD->Post();
}

// Rebuilds the document from the stored text, passes it with the field list and the row's values
// to ComponerConsentimiento, and keeps the result in TEXTO_FIRMA for the print.
void TfrmFirmar::ComponerTexto() {
  QTextDocument* doc = txtConsentimiento->document();
  doc->clear();
  const QString texto = cdsLOPD->FieldByName(S("LOP_TEXTO"))->AsString();
  if (!texto.isEmpty()) Rtf::Leer(BytesTexto(texto), *doc);
  std::vector<TCampoConsentimiento> campos;
  // Without the data module, or with the lookup missing or closed, the list of fields is simply
  // empty.
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsLOPD_CamposEdicion")) : nullptr; c && c->Active()) {
    // The column positions are found once, then rows are read by number without moving the
    // lookup's current record.
    const int campo = c->FieldByName(S("LCI_CAMPO"))->Index(), sql = c->FieldByName(S("LCI_SQL"))->Index();
    for (int r = 0; r < c->RecordCount(); ++r) campos.push_back({c->ValueAt(r, campo).toString(), c->ValueAt(r, sql).toString()});
  }
  QHash<QString, QVariant> valores;
  for (int i = 0; i < cdsLOPD->FieldCount(); ++i) {
    TField* f = cdsLOPD->Fields(i);
    valores.insert(f->FieldName().toUpper(), f->Value());
  }
  // The date of the signature shown, or today's for the one being collected.
  const QVariant firmada = cdsLOPD->FieldByName(S("CLI_LOPD_FECHA_FIRMA"))->Value();
  // The stored date is used only while the stored signature is on the panel. A customer who signed
  // before but is signing again gets today's date in the text.
  const QDate fecha = pnlFirma->MuestraGuardada() && !firmada.isNull() ? firmada.toDateTime().date() : QDate::currentDate();
  ComponerConsentimiento(*doc, campos, valores, fecha);
  QTextCursor inicio(doc);
  txtConsentimiento->setTextCursor(inicio);
  // The print shows the text as composed.
  cdsLOPD->Edit();
  // The RTF is kept as Latin-1 text, the same form BytesTexto expects when reading. An empty
  // document is stored as null.
  cdsLOPD->FieldByName(S("TEXTO_FIRMA"))->SetValue(doc->isEmpty() ? QVariant() : QVariant(QString::fromLatin1(Rtf::Escribir(*doc))));
  cdsLOPD->Post();
}

// The panel and Firmado are reset together; a cleared panel with Firmado still set would be saved
// as a blank signature.
void TfrmFirmar::LimpiarPanel() {
  pnlFirma->Limpiar();
  Firmado = false;
}

void TfrmFirmar::MostrarFirmaGuardada() {
  const QByteArray jpeg = cdsLOPD->Active() && !cdsLOPD->IsEmpty()
                              ? cdsLOPD->FieldByName(S("CLI_LOPD_FIRMA"))->Value().toByteArray()
                              : QByteArray();
  QImage img;
  // Missing or unreadable picture data leaves a blank panel that can be signed.
  if (jpeg.isEmpty() || !img.loadFromData(jpeg, "JPG")) {
    LimpiarPanel();
    return;
  }
  pnlFirma->MostrarImagen(img);
  // The picture came from the database, so there is nothing new to save.
  Firmado = false;
}

// Brings a drawing of any panel size to the fixed kAncho by kAlto, so what is stored does not
// depend on the screen. The drawing is stretched to fill it, and the result has 256 colours at
// most.
QImage TfrmFirmar::RedimensionarImagen(const QImage& dibujo) {
  QImage lienzo(TPanelFirma::kAncho, TPanelFirma::kAlto, QImage::Format_RGB32);
  lienzo.fill(Qt::white);
  QPainter p(&lienzo);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(lienzo.rect(), dibujo);
  p.end();
  return lienzo.convertToFormat(QImage::Format_Indexed8);
}

// Writes a baseline JPEG, not a progressive one, at quality 90. The empty array returned on
// failure is what iGuardar takes as an encoding error.
QByteArray TfrmFirmar::JpegFirma(const QImage& normalizada) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  QImageWriter w(&b, "jpeg");
  w.setQuality(90);
  w.setProgressiveScanWrite(false);
  w.setOptimizedWrite(false);
  if (!w.write(normalizada.convertToFormat(QImage::Format_RGB32))) return {};
  return bytes;
}

bool TfrmFirmar::iGuardar() {
  // With nothing new drawn, the answer depends on whether a signature is already stored: if so,
  // there is nothing to do and it succeeds; if not, the user is told and it fails. Clearing the
  // panel alone therefore does not remove a stored signature.
  if (!Firmado) {
    if (!guardadoAlgunaVez_) {
      MostrarAviso(_("Revise la firma. No se ha escrito nada."));
      return false;
    }
    return true;
  }
  if (!HayTexto()) {
    MostrarAviso(_("No hay ningún texto de consentimiento que firmar."));
    return false;
  }
  const QImage normalizada = RedimensionarImagen(pnlFirma->Dibujo());
  const QByteArray jpeg = JpegFirma(normalizada);
  if (jpeg.isEmpty()) {
    MostrarError(_("No se ha podido guardar la firma: no se ha podido codificar la imagen."));
    return false;
  }
  // The date is stored with the time at midnight, and the same value goes into all three date
  // columns.
  const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
  const QVariant texto = cdsLOPD->FieldByName(S("CLI_LOPD_ID"))->Value();
  QVariantMap guardados;
  try {
    if (cdsGuardarFirma->Active()) cdsGuardarFirma->Close();
    cdsGuardarFirma->ParamByName(S("CLI_ID")).SetValue(IdCliente);
    cdsGuardarFirma->Open();
    // The customer may have been deleted while the window was open. The exception goes to the
    // handler below, which shows it like any other failure.
    if (cdsGuardarFirma->IsEmpty()) throw EMensajeUsuario(_("El cliente ya no existe."));
    cdsGuardarFirma->Edit();
    cdsGuardarFirma->FieldByName(S("CLI_LOPD_FIRMA"))->SetValue(jpeg);
    cdsGuardarFirma->FieldByName(S("CLI_LOPD_FECHA_FIRMA"))->SetValue(hoy);
    cdsGuardarFirma->FieldByName(S("CLI_LOPD_FECHA_CONFORMIDAD"))->SetValue(hoy);
    cdsGuardarFirma->FieldByName(S("CLI_LOPD_ID"))->SetValue(texto);
    cdsGuardarFirma->FieldByName(S("CLI_FECHA_ACT"))->SetValue(hoy);
    cdsGuardarFirma->Post();
    // Post only keeps the change in the dataset; this call sends it to the database.
    cdsGuardarFirma->ApplyUpdates(0);
    for (const char* c : {"CLI_LOPD_FIRMA", "CLI_LOPD_FECHA_FIRMA", "CLI_LOPD_FECHA_CONFORMIDAD", "CLI_LOPD_ID", "CLI_FECHA_ACT"})
      guardados.insert(S(c), cdsGuardarFirma->FieldByName(S(c))->Value());
    cdsGuardarFirma->Close();
  } catch (const std::exception& e) {
    // Nothing was stored: the drawing stays on the panel to try again.
    if (cdsGuardarFirma->Active()) {
      // The pending change is dropped, so a later try starts from a freshly read row.
      cdsGuardarFirma->CancelUpdates();
      cdsGuardarFirma->Close();
    }
    MostrarError(_("No se ha podido guardar la firma.") + SaltosLinea(2) + QString::fromUtf8(e.what()));
    return false;
  }
  // Set only after the write has succeeded; from here on an untouched panel is accepted.
  guardadoAlgunaVez_ = true;
  // The print's row takes what was stored.
  cdsLOPD->Edit();
  cdsLOPD->FieldByName(S("CLI_LOPD_FIRMA"))->SetValue(jpeg);
  cdsLOPD->FieldByName(S("CLI_LOPD_FECHA_FIRMA"))->SetValue(hoy);
  cdsLOPD->FieldByName(S("CLI_LOPD_FECHA_CONFORMIDAD"))->SetValue(hoy);
  cdsLOPD->FieldByName(S("CLI_FECHA_ACT"))->SetValue(hoy);
  cdsLOPD->Post();
  // The modal caller gets its picture from CapturarFirma instead.
  if (!modal_ && AlFirmar) AlFirmar(QImage(normalizada));
  return true;
}

void TfrmFirmar::Cerrar(bool aceptar) {
  // A modal window must end with a result for CapturarFirma to read. The other kind just closes,
  // which also deletes it.
  if (modal_) aceptar ? accept() : reject();
  else close();
}

void TfrmFirmar::Guardar() {
  // After a failed save the window stays open with the drawing still on the panel.
  if (iGuardar()) Cerrar(true);
}

void TfrmFirmar::Cancelar() { Cerrar(false); }

// This is also the way to sign again over a stored signature: clearing the panel lifts the block
// on new strokes. The date becomes today's, but nothing in the database changes.
void TfrmFirmar::Borrar() {
  LimpiarPanel();
  PonerFecha(QDate::currentDate());
}

void TfrmFirmar::Imprimir() {
  // Declining to save a new signature cancels the print too, so a signature that is not stored is
  // never printed.
  if (Firmado && !Confirmar(_("¿Desea guardar la firma?"))) return;
  if (!iGuardar()) return;
  // The drawing is now stored, so a second print neither asks nor saves again.
  Firmado = false;
  const QString ruta = CarpetaInformes() + QLatin1Char('/') + InformeFirma;
  if (QFile::exists(ruta)) {
    try {
      // The report reads the row in memory, with the composed text and the signature just saved,
      // so no new query is needed. The source and the report live until the preview call returns.
      TfrxClientDataSetSource fuente(S("frDBDataSetInforme"), cdsLOPD);
      TfrxReport informe;
      informe.RegistrarDatos(&fuente);
      informe.datasetPrincipal = fuente.Nombre();
      informe.CargarPlantilla(ruta);
      TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  } else {
    MostrarError(_("Atención, no está configurado el ") + QStringLiteral("\"") + _("informe") + QStringLiteral("\"") +
                 _(" de impresión (") + InformeFirma + QStringLiteral(")."));
  }
  // Replaces the drawing with the stored picture, which also blocks further strokes until the
  // panel is cleared. This happens even when the print failed, because the save came before it.
  MostrarFirmaGuardada();
}

void TfrmFirmar::PonerFecha(const QDate& fecha) { lblFecha->setText(fecha.isValid() ? Fecha(fecha) : QString()); }

// Turns the small box green during a stroke and gives it back its first colour afterwards.
void TfrmFirmar::Escribiendo(bool si) {
  QPalette p = lblEscribiendo->palette();
  p.setColor(QPalette::Window, si ? kVerdeEscribiendo : colorIndicador_);
  lblEscribiendo->setPalette(p);
}

void TfrmFirmar::closeEvent(QCloseEvent* e) {
  // The dataset is closed before QDialog handles the event. A window made by CreateFirma is then
  // deleted through WA_DeleteOnClose.
  if (cdsLOPD->Active()) cdsLOPD->Close();
  QDialog::closeEvent(e);
}
