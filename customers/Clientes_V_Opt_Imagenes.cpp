/*
 * Shows and edits the pictures of both eyes, a row of slots and one comment memo per side, over
 * the columns named in Campos. Pictures arrive from the webcam, a chosen file or a watched folder,
 * and all three ways end in Tomar, which writes the current slot's column, shows the picture and
 * moves to the next slot. The dataset is put in edit mode but never posted here; that is left to
 * the card. LadoActivo and the current slot of each side decide where a picture goes and which
 * comment the memo is bound to.
 */
#include "customers/Clientes_V_Opt_Imagenes.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "customers/Imagen.h"
#include "customers/WebCam.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
QString S(const char* c) { return QString::fromLatin1(c); }
const char* const kCarpetaImportadas = "Importadas";

// Folder files taken (or given up as unreadable) by any frame of this program: path, size and
// time, so that a file that could not be moved away is still taken only once.
QSet<QString>& Vistos() {
  // One set for the whole program, so two open frames watching the same folder do not both take a
  // file. It lasts until the program ends.
  static QSet<QString> v;
  return v;
}
// A file rewritten under the same path gets another size or time, hence another mark, and counts
// as new.
QString Marca(const QFileInfo& fi) {
  return fi.absoluteFilePath() + QLatin1Char('|') + QString::number(fi.size()) + QLatin1Char('|') +
         fi.lastModified().toString(Qt::ISODateWithMs);
}
}  // namespace

// --- panel ----------------------------------------------------------------------------------------

TPanelImagen::TPanelImagen(int numero, QWidget* padre) : QFrame(padre) {
  setFrameShape(QFrame::Panel);
  setLineWidth(2);
  setAutoFillBackground(true);
  setMinimumSize(120, 100);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(3, 3, 3, 3);
  lblTitulo = new QLabel(_("Imagen ") + QString::number(numero), this);
  lblTitulo->setObjectName(S("lblTitulo"));
  lblTitulo->setAlignment(Qt::AlignCenter);
  v->addWidget(lblTitulo);
  imgImagen = new QLabel(this);
  imgImagen->setObjectName(S("imgImagen"));
  imgImagen->setAlignment(Qt::AlignCenter);
  // With the Ignored policy the pixmap's size does not reach the layout; otherwise each scaled
  // picture could push the panel larger and cause another resize.
  imgImagen->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  v->addWidget(imgImagen, 1);
  PonerEstado(TEstado::Plano);
}

void TPanelImagen::PonerImagen(const QImage& imagen) {
  imagen_ = imagen;
  Escalar();
}

// Scales from the full picture kept in imagen_ each time, so repeated resizing does not wear down
// its quality.
void TPanelImagen::Escalar() {
  if (imagen_.isNull()) {
    imgImagen->clear();
    return;
  }
  // Before the first layout the label may have no area; at least 1 x 1 keeps the scaling valid.
  const QSize s = imgImagen->size().expandedTo(QSize(1, 1));
  imgImagen->setPixmap(QPixmap::fromImage(imagen_.scaled(s, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TPanelImagen::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  Escalar();
}

// The background goes on the panel and the text colour on the title label, which has its own
// palette. Both are set for every state, so returning to Plano undoes the selected colours.
void TPanelImagen::PonerEstado(TEstado e) {
  estado_ = e;
  QPalette p = palette();
  QColor fondo = QPalette().color(QPalette::Button);
  QColor texto = Qt::black;
  if (e == TEstado::SeleccionadoActivo) {
    fondo = QColor(0, 0, 128);
    texto = Qt::white;
  } else if (e == TEstado::Seleccionado) {
    fondo = QColor(171, 171, 171);  // the application workspace's grey
  }
  p.setColor(QPalette::Window, fondo);
  setPalette(p);
  QPalette t = lblTitulo->palette();
  t.setColor(QPalette::WindowText, texto);
  lblTitulo->setPalette(t);
  setFrameShadow(e == TEstado::Plano ? QFrame::Plain : QFrame::Raised);
  setLineWidth(e == TEstado::Plano ? 1 : 2);
}

// Qt sends a press before a double click, so the slot is already selected when DobleClic asks for
// the zoom.
void TPanelImagen::mousePressEvent(QMouseEvent* e) {
  emit Pulsado();
  QFrame::mousePressEvent(e);
}

void TPanelImagen::mouseDoubleClickEvent(QMouseEvent* e) {
  emit DobleClic();
  QFrame::mouseDoubleClickEvent(e);
}

// --- frame ----------------------------------------------------------------------------------------

TfrmClientes_V_Opt_Imagenes::TfrmClientes_V_Opt_Imagenes(QWidget* padre) : QWidget(padre) {
  setObjectName(S("frmClientes_V_Opt_Imagenes"));
  auto* g = new QGridLayout(this);
  // Builds one side; the references to pointers let the same code fill the OD or the OI members.
  // Each side takes two grid columns, starting at 0 and 2.
  const auto lado = [&](TLado l, int columna) {
    const bool od = l == TLado::OD;
    const QString sufijo = od ? S("OD") : S("OI");
    QLabel*& etiqueta = od ? lblOD : lblOI;
    etiqueta = new QLabel(this);
    etiqueta->setObjectName(S("lbl") + sufijo);
    QFont f = etiqueta->font();
    f.setBold(true);
    etiqueta->setFont(f);
    g->addWidget(etiqueta, 0, columna, 1, 2);
    auto& paneles = od ? pnlOD : pnlOI;
    for (int i = 0; i < kHuecos; ++i) {
      paneles[size_t(i)] = new TPanelImagen(i + 1, this);
      paneles[size_t(i)]->setObjectName(QStringLiteral("pnl%1_%2").arg(sufijo).arg(i + 1));
      // Slots fill two columns row by row: i = 3 on the OI side, where columna is 2, lands in row
      // 2, column 3.
      g->addWidget(paneles[size_t(i)], 1 + i / 2, columna + i % 2);
      // The side and index are captured by value, because the slot runs after this function has
      // returned.
      connect(paneles[size_t(i)], &TPanelImagen::Pulsado, this, [this, l, i] { EjecutarProtegido([&] { Elegir(l, i + 1); }); });
      connect(paneles[size_t(i)], &TPanelImagen::DobleClic, this, [this, l] { Zoom(l); });
    }
    auto* botones = new QHBoxLayout();
    auto boton = [&](QPushButton*& b, const char* nombre, const char* texto) {
      b = new QPushButton(_(QString::fromUtf8(texto)), this);
      b->setObjectName(S(nombre) + sufijo);
      botones->addWidget(b);
    };
    boton(od ? btnCapturarOD : btnCapturarOI, "btnCapturar", "Capturar Imagen");
    boton(od ? btnCargarOD : btnCargarOI, "btnCargar", "Cargar Imagen");
    boton(od ? btnZoomOD : btnZoomOI, "btnZoom", "Zoom");
    boton(od ? btnBorrarOD : btnBorrarOI, "btnBorrar", "Eliminar Imagen");
    g->addLayout(botones, 3, columna, 1, 2);
    TWzMemoAvancat*& memo = od ? memOD : memOI;
    memo = new TWzMemoAvancat(this);
    memo->setObjectName(S("mem") + sufijo);
    memo->setMaximumHeight(90);
    g->addWidget(memo, 4, columna, 1, 2);
    connect(od ? btnCapturarOD : btnCapturarOI, &QPushButton::clicked, this, [this, l] { EjecutarProtegido([&] { Capturar(l); }); });
    connect(od ? btnCargarOD : btnCargarOI, &QPushButton::clicked, this, [this, l] { EjecutarProtegido([&] { CargarImagen(l); }); });
    connect(od ? btnZoomOD : btnZoomOI, &QPushButton::clicked, this, [this, l] { EjecutarProtegido([&] { Zoom(l); }); });
    connect(od ? btnBorrarOD : btnBorrarOI, &QPushButton::clicked, this, [this, l] { EjecutarProtegido([&] { Borrar(l); }); });
  };
  lado(TLado::OD, 0);
  lado(TLado::OI, 2);
  for (int r : {1, 2}) g->setRowStretch(r, 1);

  TimerImportacio = new QTimer(this);
  TimerImportacio->setObjectName(S("TimerImportacio"));
  TimerImportacio->setInterval(1000);
  connect(TimerImportacio, &QTimer::timeout, this, [this] { TimerImportacioTimer(); });
  // The first tick comes a second from now, and a tick that finds no folder stops the timer for
  // good, so Configurar has to give the folder before then.
  TimerImportacio->start();
  MostrarSeleccion();
}

void TfrmClientes_V_Opt_Imagenes::Configurar(TDataSource* datos, const QStringList& campos, const QString& carpeta) {
  datos_ = datos;
  Campos = campos;
  CarpetaImportacion = carpeta;
}

TClientDataSet* TfrmClientes_V_Opt_Imagenes::Datos() const { return datos_ ? datos_->DataSet() : nullptr; }

// Campos holds the OD pictures at 0 to 3 and the OI ones at 4 to 7, as CamposImagenes builds it:
// OI, slot 2 is 4 + 2 - 1 = 5. An index outside the list gives an empty name.
QString TfrmClientes_V_Opt_Imagenes::CampoImagen(TLado lado, int hueco) const {
  return Campos.value((lado == TLado::OD ? 0 : 4) + hueco - 1);
}

// Comments follow the pictures, OD from 8 and OI from 12: OI, slot 3 is 12 + 3 - 1 = 14.
QString TfrmClientes_V_Opt_Imagenes::CampoComentario(TLado lado, int hueco) const {
  return Campos.value((lado == TLado::OD ? 8 : 12) + hueco - 1);
}

// Slots count from 1 and the array from 0. A number out of range is brought to the nearest slot,
// so 0 gives the first one.
TPanelImagen* TfrmClientes_V_Opt_Imagenes::Panel(TLado lado, int hueco) const {
  return (lado == TLado::OD ? pnlOD : pnlOI).at(size_t(std::clamp(hueco, 1, kHuecos) - 1));
}

const QImage& TfrmClientes_V_Opt_Imagenes::Imagen(TLado lado, int hueco) const { return Panel(lado, hueco)->Imagen(); }

// Loads every slot from the current record and goes back to OD, slot 1. A slot whose column is
// missing, null or undecodable gets a null picture, which wipes what the previous record showed
// there.
void TfrmClientes_V_Opt_Imagenes::Refrescar() {
  LadoActivo = TLado::OD;
  ActualOD = ActualOI = 1;
  TClientDataSet* ds = Datos();
  for (TLado l : {TLado::OD, TLado::OI})
    for (int n = 1; n <= kHuecos; ++n) {
      QImage img;
      TField* f = ds && ds->Active() ? ds->FindField(CampoImagen(l, n)) : nullptr;
      // Fewer than 3 bytes is no picture.
      if (f && !f->IsNull()) {
        const QByteArray b = f->Value().toByteArray();
        if (b.size() >= 3) img.loadFromData(b);
      }
      Panel(l, n)->PonerImagen(img);
    }
  MostrarSeleccion();
}

// Brings panels, memos and titles in line with LadoActivo and the current slots; to be called
// after any change of them. Each side keeps its own current slot, and only the one on the active
// side is drawn as SeleccionadoActivo.
void TfrmClientes_V_Opt_Imagenes::MostrarSeleccion() {
  for (TLado l : {TLado::OD, TLado::OI}) {
    for (int n = 1; n <= kHuecos; ++n) {
      using E = TPanelImagen::TEstado;
      Panel(l, n)->PonerEstado(n != Actual(l) ? E::Plano : (l == LadoActivo ? E::SeleccionadoActivo : E::Seleccionado));
    }
    TWzMemoAvancat* memo = l == TLado::OD ? memOD : memOI;
    const QString campo = CampoComentario(l, Actual(l));
    // Until Configurar has given the column names there is nothing to bind, and the memo is left
    // as it is.
    if (datos_ && !campo.isEmpty()) memo->SetDataSource(datos_, campo);
  }
  lblOD->setText(_("Ojo Derecho") + S(" (") + _("Imagen ") + QString::number(ActualOD) + S(")"));
  lblOI->setText(_("Ojo Izquierdo") + S(" (") + _("Imagen ") + QString::number(ActualOI) + S(")"));
}

void TfrmClientes_V_Opt_Imagenes::Elegir(TLado lado, int hueco) {
  TClientDataSet* ds = Datos();
  // What is being typed in a comment goes into its column before the memo is bound to another.
  if (ds && ds->Active() && ds->Editing()) datos_->UpdateRecord();
  LadoActivo = lado;
  Actual(lado) = std::clamp(hueco, 1, kHuecos);
  MostrarSeleccion();
}

// Called before each write to a column. False means there is no open dataset; a refusal by Edit
// leaves as an exception, so the caller's write is not reached in either case. When already
// editing, text still in a memo is written to its column first.
bool TfrmClientes_V_Opt_Imagenes::PonerEnEdicion() {
  TClientDataSet* ds = Datos();
  if (!ds || !ds->Active()) return false;
  if (ds->Editing())
    datos_->UpdateRecord();
  else
    ds->Edit();  // the card refuses it without the modify right
  return true;
}

void TfrmClientes_V_Opt_Imagenes::GuardarImagen(TLado lado, int hueco) {
  // Converted before the record enters edit mode, so a failed conversion leaves the record
  // untouched.
  const QByteArray jpeg = JpegImagen(Imagen(lado, hueco));
  if (jpeg.isEmpty()) throw EMensajeUsuario(_("No se ha podido guardar Imagen"));
  if (!PonerEnEdicion()) return;
  Datos()->FieldByName(CampoImagen(lado, hueco))->SetValue(jpeg);
}

// Stays on the last slot: from 3 it goes to 4, and from 4 to 4, where a further picture replaces
// the one shown.
void TfrmClientes_V_Opt_Imagenes::Avanzar(TLado lado) { Actual(lado) = std::min(Actual(lado) + 1, kHuecos); }

// The common end of capture, file and folder. Empty `bytes`, as from a failed conversion, are
// refused before the record is touched. The column is written before the panel, so a write that
// throws does not show a picture the record lacks, and Avanzar comes after both because they use
// the current slot.
bool TfrmClientes_V_Opt_Imagenes::Tomar(TLado lado, const QImage& imagen, const QByteArray& bytes) {
  if (bytes.isEmpty() || !PonerEnEdicion()) return false;
  Datos()->FieldByName(CampoImagen(lado, Actual(lado)))->SetValue(bytes);
  Panel(lado, Actual(lado))->PonerImagen(imagen);
  Avanzar(lado);
  MostrarSeleccion();
  return true;
}

void TfrmClientes_V_Opt_Imagenes::CapturaOD(const QImage& imagen) { Tomar(TLado::OD, imagen, JpegImagen(imagen)); }
void TfrmClientes_V_Opt_Imagenes::CapturaOI(const QImage& imagen) { Tomar(TLado::OI, imagen, JpegImagen(imagen)); }

void TfrmClientes_V_Opt_Imagenes::Capturar(TLado lado) {
  // The webcam window may deliver a picture after this frame is gone, which the QPointer detects.
  // The side is fixed at the click, whatever side is active when the picture comes.
  TfrmWebCam::Create(window(), [f = QPointer<TfrmClientes_V_Opt_Imagenes>(this), lado](const QImage& img) {
    if (!f) return;
    if (lado == TLado::OD)
      f->CapturaOD(img);
    else
      f->CapturaOI(img);
  });
}

void TfrmClientes_V_Opt_Imagenes::CargarImagen(TLado lado) {
  QFileDialog dlg(this, _("Seleccione Fotografía"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setNameFilters({_("Imagen jpg") + S(" (*.jpg)"), _("Imagen de Mapa de bits") + S(" (*.bmp)")});
  dlg.setDefaultSuffix(S("jpg"));
  if (EjecutarModal(&dlg) != QDialog::Accepted) return;
  const QString fichero = dlg.selectedFiles().value(0);
  if (!fichero.isEmpty()) CargarFichero(lado, fichero);
}

bool TfrmClientes_V_Opt_Imagenes::CargarFichero(TLado lado, const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) {
    MostrarError(_("No se ha podido leer el archivo: ") + fichero);
    return false;
  }
  // Decoded even when the bytes are stored as they are: that proves the file is a picture and
  // gives the panel its image.
  const QByteArray bytes = f.readAll();
  QImage img;
  if (!img.loadFromData(bytes)) {
    MostrarError(_("El archivo no es una imagen válida: ") + fichero);
    return false;
  }
  // A JPEG file is kept as it is; any other picture as a JPEG of it.
  const bool jpeg = fichero.endsWith(S(".jpg"), Qt::CaseInsensitive) || fichero.endsWith(S(".jpeg"), Qt::CaseInsensitive);
  return Tomar(lado, img, jpeg ? bytes : JpegImagen(img));
}

void TfrmClientes_V_Opt_Imagenes::Zoom(TLado lado) {
  const QImage& img = Imagen(lado, Actual(lado));
  if (img.isNull()) return;
  TfrmImagen::CreateConImagen(window(), img);
}

// Clears the column to null and the panel with it; the slot stays selected and its comment is
// kept.
void TfrmClientes_V_Opt_Imagenes::Borrar(TLado lado) {
  if (!PonerEnEdicion()) return;
  Datos()->FieldByName(CampoImagen(lado, Actual(lado)))->SetValue(QVariant());
  Panel(lado, Actual(lado))->PonerImagen(QImage());
}

void TfrmClientes_V_Opt_Imagenes::TimerImportacioTimer() {
  if (CarpetaImportacion.trimmed().isEmpty()) {
    TimerImportacio->stop();  // for the life of the frame
    return;
  }
  TClientDataSet* ds = Datos();
  // Only this tick is skipped: the timer goes on and tries again when a record is open and
  // PuedeImportar, if set, agrees.
  if (!ds || !ds->Active() || (PuedeImportar && !PuedeImportar())) return;
  try {
    Importar();
  } catch (const std::exception& e) {
    // Told once: the watch stops rather than repeat it every second.
    TimerImportacio->stop();
    MostrarExcepcion(e);
  }
}

// Takes at most one file per tick, the first by name not yet in Vistos, into the active side. A
// file that cannot be opened or decoded ends the tick, so the later ones wait and the order of
// names is kept.
void TfrmClientes_V_Opt_Imagenes::Importar() {
  QDir carpeta(CarpetaImportacion.trimmed());
  if (!carpeta.exists()) return;
  // Without QDir::CaseSensitive the pattern matches ".JPG" too.
  const QFileInfoList ficheros =
      carpeta.entryInfoList({S("*.jpg")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& fi : ficheros) {
    const QString marca = Marca(fi);
    if (Vistos().contains(marca)) continue;
    QFile f(fi.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) return;  // the device may still hold it
    const QByteArray bytes = f.readAll();
    f.close();
    QImage img;
    if (!img.loadFromData(bytes)) {
      // Perhaps still being written: tried again at the next tick, given up when unchanged.
      if (fallido_ == marca) {
        Vistos().insert(marca);
        fallido_.clear();
        MostrarError(_("El archivo no es una imagen válida: ") + fi.absoluteFilePath());
      } else {
        // The first failure only notes the mark. If the next tick finds the same one, the file is
        // given up; if the file has grown, its mark differs and it gets another try.
        fallido_ = marca;
      }
      return;
    }
    fallido_.clear();
    const bool tal = fi.fileName().endsWith(S(".jpg"));  // only the lower-case name is kept byte for byte
    const TLado lado = LadoActivo;
    // When the record does not take the picture, the file is neither marked nor moved, so a later
    // tick offers it again.
    if (!Tomar(lado, img, tal ? bytes : JpegImagen(img))) return;
    // Marked before the move: should the move fail, the file stays in the folder but is not
    // imported a second time.
    Vistos().insert(marca);
    carpeta.mkpath(S(kCarpetaImportadas));
    const QDir importadas(carpeta.filePath(S(kCarpetaImportadas)));
    QString destino = importadas.filePath(fi.fileName());
    // QFile::rename does not overwrite, so a name already used in the subfolder gets the present
    // time, down to the millisecond, before its suffix.
    if (QFile::exists(destino))
      destino = importadas.filePath(fi.completeBaseName() + QDateTime::currentDateTime().toString(S("_yyyyMMdd_HHmmsszzz.")) +
                                    fi.suffix());
    if (!QFile::rename(fi.absoluteFilePath(), destino))
      MostrarAviso(_("La imagen se ha importado pero no se ha podido mover a la carpeta ") + S(kCarpetaImportadas) + S(": ") +
                   fi.absoluteFilePath());
    return;
  }
}

void TfrmClientes_V_Opt_Imagenes::Imprimir(bool disenar) {
  // The designer needs just the template's path, so it opens without a record; the preview needs
  // an open dataset.
  const QString ruta = CarpetaInformes() + QLatin1Char('/') + Plantilla();
  if (disenar) {
    if (AbrirDisenador) AbrirDisenador(ruta);
    return;
  }
  TClientDataSet* ds = Datos();
  if (!ds || !ds->Active()) return;
  TRelojEspera reloj;
  TClientDataSet fds;
  fds.setObjectName(S("fdsImagenes"));
  fds.SetConnectionName(ds->ConnectionName());
  // The print reads the row again by its ID through a dataset of its own, leaving the card's
  // cursor and edit state alone.
  fds.SetCommandText(S("select * from CL_OPTOMETRIAS where ID = :OPT_ID"));
  fds.ParamByName(S("OPT_ID")).SetValue(ds->FieldByName(S("ID"))->Value());
  fds.Open();
  TfrxClientDataSetSource fuente(S("fdsImagenes"), &fds);
  TfrxReport informe;
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
  informe.RegistrarDatos(&fuente);
  informe.datasetPrincipal = S("fdsImagenes");
  informe.CargarPlantilla(ruta);
  // The pages are prepared while fds is open and handed over complete; closing it earlier would
  // leave the template without data.
  TfrxPreview::Mostrar(informe.Preparar(), window()->windowTitle(), window());
  fds.Close();
}

// Builds the list in the order CampoImagen and CampoComentario count on. With prefix "X_" and four
// slots, "X_OD_1" is at 0, "X_OI_1" at 4, "X_OBS_OD_1" at 8, "X_OBS_OI_1" at 12 and the template
// at 16. Changing the groups or their order means changing those offsets too.
QStringList CamposImagenes(const QString& prefijo, const QString& plantilla) {
  QStringList l;
  for (const char* grupo : {"OD_", "OI_", "OBS_OD_", "OBS_OI_"})
    for (int n = 1; n <= TfrmClientes_V_Opt_Imagenes::kHuecos; ++n) l << prefijo + QString::fromLatin1(grupo) + QString::number(n);
  return l << plantilla;
}
