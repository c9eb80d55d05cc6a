/*
 * Keeps up to four captured pictures in memory, one per slot, and lets the user store, print or
 * enlarge each. The webcam's callback hands a picture to FotoCapturada, which puts it in fotos_,
 * redraws the label and refreshes the buttons; the labels hold just scaled copies. Storing turns a
 * slot into JPEG and saves it through the base card. Printing copies the pictures into the one-row
 * dataset fdsFotos, which has to be filled before the report is prepared from it.
 */
#include "customers/Clientes_Fotos.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "customers/Clientes_Foto.h"
#include "customers/WebCam.h"
#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
QString S(const char* c) { return QString::fromLatin1(c); }
// Slot 1 gives "Foto_1". The name has to match the column aliases in the fdsFotos query.
QString CampoFoto(int n) { return QStringLiteral("Foto_%1").arg(n); }
}  // namespace

TfrmClientes_Fotos::TfrmClientes_Fotos(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmClientes_Fotos"));
  setWindowTitle(_("Fotos"));
  setAttribute(Qt::WA_DeleteOnClose);
  cdsDatos->SetCommandText(S("SELECT * FROM CL_CLIENTES WHERE ID = :ID"));
  cdsDatos->SetUpdateTableName(S("CL_CLIENTES"));
  // Only Salir, Imprimir and the designer of the record buttons.
  for (QToolButton* b : {btnNou, btnGuardar, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->hide();
  btnImprimir->show();
  btnDisenador->show();

  auto* g = new QGridLayout(Cuerpo());
  for (int i = 0; i < kHuecos; ++i) {
    const int n = i + 1;
    imgFoto[i] = new QLabel(Cuerpo());
    imgFoto[i]->setObjectName(QStringLiteral("imgFoto%1").arg(n));
    imgFoto[i]->setFrameShape(QFrame::StyledPanel);
    imgFoto[i]->setAlignment(Qt::AlignCenter);
    imgFoto[i]->setMinimumSize(200, 150);
    // With an ignored size hint the label does not grow to fit its own pixmap, so the layout alone
    // decides the size MostrarFoto scales to.
    imgFoto[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    g->addWidget(imgFoto[i], 0, i);
    g->setColumnStretch(i, 1);
    auto boton = [&](std::array<QPushButton*, kHuecos>& b, const char* nombre, const char* texto, int fila) {
      b[i] = new QPushButton(_(QString::fromUtf8(texto)), Cuerpo());
      b[i]->setObjectName(QString::fromLatin1(nombre) + QString::number(n));
      g->addWidget(b[i], fila, i);
    };
    boton(btnCapturarFoto, "btnCapturarFoto", "Capturar Foto", 1);
    boton(btnGuardarFoto, "btnGuardarFoto", "Guardar Foto", 2);
    boton(btnImprimirFoto, "btnImprimirFoto", "Imprimir Foto", 3);
    boton(btnZoomFoto, "btnZoomFoto", "Zoom Foto (aumentar tamaño)", 4);
    // n is captured by value in both lambdas, so each button keeps its slot number after the loop
    // has moved on.
    connect(btnCapturarFoto[i], &QPushButton::clicked, this, [this, n] { EjecutarProtegido([this, n] { CapturarFoto(n); }); });
    connect(btnGuardarFoto[i], &QPushButton::clicked, this, [this, n] { EjecutarProtegido([this, n] { GuardarFoto(n); }); });
    connect(btnImprimirFoto[i], &QPushButton::clicked, this, [this, n] { EjecutarProtegido([this, n] { ImprimirFoto(n); }); });
    connect(btnZoomFoto[i], &QPushButton::clicked, this, [this, n] { EjecutarProtegido([this, n] { ZoomFoto(n); }); });
  }
  g->setRowStretch(0, 1);

  // AX_CONFIG is read just to obtain one row. The picture columns are NULLs cast to binary blobs,
  // filled in memory by PrepararImpresion, and the quotes keep their mixed-case names.
  fdsFotos = NuevoDataSetFicha("fdsFotos", S("SELECT FIRST 1 ID, CAST(NULL AS BLOB SUB_TYPE 0) AS \"Foto_1\", "
                                             "CAST(NULL AS BLOB SUB_TYPE 0) AS \"Foto_2\", "
                                             "CAST(NULL AS BLOB SUB_TYPE 0) AS \"Foto_3\", "
                                             "CAST(NULL AS BLOB SUB_TYPE 0) AS \"Foto_4\" FROM AX_CONFIG"));
  resize(1000, 460);
}

TfrmClientes_Fotos* TfrmClientes_Fotos::CreateConId(QWidget* owner, qint64 id) {
  TfrmClientes_Fotos* f = CreateCompleto<TfrmClientes_Fotos>(owner, id, nullptr, nullptr, nullptr);
  f->ActualizarBotones();
  f->CapturarFoto(1);
  return f;
}

void TfrmClientes_Fotos::ActualizarBotones() {
  // Without a stored customer there is nowhere to keep a photo; an empty slot never replaces
  // the stored one.
  const bool cliente = Clave() > 0 && Derechos.Modificar;
  // With key -1 the save buttons stay off even for filled slots, while printing depends on the
  // print right alone.
  for (int i = 0; i < kHuecos; ++i) {
    btnGuardarFoto[size_t(i)]->setEnabled(cliente && !fotos_[size_t(i)].isNull());
    btnImprimirFoto[size_t(i)]->setEnabled(Derechos.Imprimir);
  }
}

void TfrmClientes_Fotos::CapturarFoto(int n) {
  // This window deletes itself on close, possibly before the webcam delivers. The QPointer is then
  // null and the picture is dropped instead of reaching a destroyed window.
  TfrmWebCam::Create(this, [f = QPointer<TfrmClientes_Fotos>(this), n](const QImage& img) {
    if (f) f->FotoCapturada(n, img);
  });
}

void TfrmClientes_Fotos::FotoCapturada(int n, const QImage& imagen) {
  if (n < 1 || n > kHuecos) return;
  // copy() makes a deep copy, so the slot owns its pixels whatever the sender does with its
  // buffer.
  fotos_[size_t(n - 1)] = imagen.copy();
  MostrarFoto(n);
  ActualizarBotones();
}

void TfrmClientes_Fotos::MostrarFoto(int n) {
  // There is no range check here: callers must pass 1 to 4.
  QLabel* l = imgFoto[size_t(n - 1)];
  const QImage& img = fotos_[size_t(n - 1)];
  if (img.isNull()) {
    l->clear();
    return;
  }
  // Scaling starts from the full picture each time, so repeated resizing loses no quality. A 640 x
  // 480 picture in a 300 x 150 label becomes 200 x 150, limited by the height.
  l->setPixmap(QPixmap::fromImage(img.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmClientes_Fotos::resizeEvent(QResizeEvent* e) {
  TfrmFicha::resizeEvent(e);
  for (int n = 1; n <= kHuecos; ++n) MostrarFoto(n);
}

void TfrmClientes_Fotos::GuardarFoto(int n) {
  const QImage& img = Foto(n);
  // Leaving here keeps the stored photo: an empty slot must not overwrite it, and without a key
  // there is no customer to write to.
  if (Clave() <= 0 || img.isNull()) return;
  const QByteArray jpeg = JpegImagen(img);
  // An empty result means the picture could not be encoded; the record has not been touched yet.
  if (jpeg.isEmpty()) {
    MostrarError(_("No se ha podido guardar Imagen"));
    return;
  }
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  cdsDatos->FieldByName(S("CLI_FOTO"))->SetValue(jpeg);
  TfrmFicha::Guardar(false);
}

void TfrmClientes_Fotos::ZoomFoto(int n) {
  // A window without a customer has a negative key; the photo window is given 0 instead.
  TfrmClientes_Foto::CreateFoto(this, Foto(n), Clave() > 0 ? Clave() : 0);
}

bool TfrmClientes_Fotos::Cerrar() {
  // What was not saved by a slot's button is dropped, never asked about.
  if (cdsDatos->Active()) {
    // The open edit is cancelled before the pending updates are dropped, so the base close finds
    // no changes left over.
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    cdsDatos->CancelUpdates();
  }
  return TfrmFicha::Cerrar();
}

void TfrmClientes_Fotos::PrepararImpresion(const std::array<QImage, kHuecos>& fotos) {
  // Reopening gives a fresh row, without the pictures of the previous print.
  if (fdsFotos->Active()) fdsFotos->Close();
  fdsFotos->Open();
  if (fdsFotos->IsEmpty()) throw EMensajeUsuario(_("No se encuentra la configuración"));
  // The picture columns are expressions rather than table columns, so they are made writable
  // before the row is edited.
  for (int n = 1; n <= kHuecos; ++n) fdsFotos->FieldByName(CampoFoto(n))->SetReadOnly(false);
  fdsFotos->Edit();
  for (int n = 1; n <= kHuecos; ++n) {
    const QByteArray jpeg = JpegImagen(fotos[size_t(n - 1)]);
    // An empty slot is written as null, not as a zero-length JPEG.
    fdsFotos->FieldByName(CampoFoto(n))->SetValue(jpeg.isEmpty() ? QVariant() : QVariant(jpeg));
  }
  fdsFotos->Post();
}

void TfrmClientes_Fotos::Imprimir(const QString& plantilla, const std::array<QImage, kHuecos>& fotos, bool disenar) {
  const QString ruta = CarpetaInformes() + QLatin1Char('/') + plantilla;
  // Designing needs just the template path, so it leaves before the dataset is opened.
  if (disenar) {
    MostrarDisenador(ruta);
    return;
  }
  // Closes fdsFotos on return and also when something below throws. It is declared before the
  // source and the report, so it is destroyed after them and the data outlives both.
  struct TCerrar {
    TClientDataSet* ds;
    ~TCerrar() {
      if (ds->Active()) ds->Close();
    }
  } cerrar{fdsFotos};
  TRelojEspera reloj;
  PrepararImpresion(fotos);
  TfrxClientDataSetSource fuente(S("fdsFotos"), fdsFotos);
  TfrxReport informe;
  // The translation is set on this report when no program-wide hook exists.
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
  informe.RegistrarDatos(&fuente);
  informe.datasetPrincipal = S("fdsFotos");
  informe.CargarPlantilla(ruta);
  TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
}

void TfrmClientes_Fotos::ImprimirFoto(int n) {
  // The chosen picture goes to the first position whatever its slot: slot 3 prints as Foto_1, and
  // the other three columns are null.
  Imprimir(S("Cliente_Foto.frf"), {Foto(n), QImage(), QImage(), QImage()}, false);
}

void TfrmClientes_Fotos::btnImprimirClick() {
  if (btnImprimir->isHidden() || !Derechos.Imprimir) return;
  EjecutarProtegido([this] { Imprimir(S("Cliente_Fotos.frf"), fotos_, false); });
}

void TfrmClientes_Fotos::btnDisenadorClick() {
  // Designing asks for the print right as well, not for one of its own.
  if (btnDisenador->isHidden() || !Derechos.Imprimir) return;
  EjecutarProtegido([this] { Imprimir(S("Cliente_Fotos.frf"), fotos_, true); });
}
