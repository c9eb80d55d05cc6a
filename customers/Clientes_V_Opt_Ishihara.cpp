/*
 * Shows one plate at a time from a dataset, takes an answer for each eye from a list and stores it
 * at once through a stored procedure. CreateIshihara sets the examination key and the callback
 * before it opens the plates, because drawing the first plate already reads the stored answers by
 * that key. Each cursor move ends in MostrarLamina, which rebuilds picture, options and selection
 * while silenciado_ keeps Responder quiet. A stored answer goes on to AlResponder, so the opener
 * can recount. The second class is a page of fixed text opened from the first.
 */
#include "customers/Clientes_V_Opt_Ishihara.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
// Reads the bytes as Latin-1, so it suits ASCII names and SQL; accented literals go through
// fromUtf8 or straight into _() instead.
QString S(const char* c) { return QString::fromLatin1(c); }
}  // namespace

TfrmClientes_V_Opt_Ishihara::TfrmClientes_V_Opt_Ishihara(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmClientes_V_Opt_Ishihara"));
  setWindowTitle(_("Test ISHIHARA"));
  setAttribute(Qt::WA_DeleteOnClose);
  PanelTienda->hide();
  // ISI_ID settles the order of plates that share a number, so moving back and forth meets them in
  // the same sequence.
  cdsDatos->SetCommandText(S("SELECT ISI_ID, ISI_NUMERO, ISI_TEXTO, ISI_IMAGEN, ISI_OPCION_1, ISI_OPCION_2, ISI_OPCION_3, "
                             "ISI_OPCION_4, ISI_OPCION_5 FROM AX_ISHIHARA ORDER BY ISI_NUMERO, ISI_ID"));

  auto* g = new QGridLayout(Cuerpo());
  lblNumero = new QLabel(Cuerpo());
  lblNumero->setObjectName(S("lblNumero"));
  QFont f = lblNumero->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  lblNumero->setFont(f);
  g->addWidget(lblNumero, 0, 0, 1, 2);
  imgLamina = new QLabel(Cuerpo());
  imgLamina->setObjectName(S("imgLamina"));
  imgLamina->setAlignment(Qt::AlignCenter);
  imgLamina->setMinimumSize(320, 320);
  g->addWidget(imgLamina, 1, 0, 4, 1);
  auto* botones = new QHBoxLayout();
  btnDescripcion = new QPushButton(_("Descripción"), Cuerpo());
  btnDescripcion->setObjectName(S("btnDescripcion"));
  btnResultado = new QPushButton(_("Resultado"), Cuerpo());
  btnResultado->setObjectName(S("btnResultado"));
  botones->addWidget(btnDescripcion);
  botones->addWidget(btnResultado);
  g->addLayout(botones, 1, 1);
  memTexto = new QPlainTextEdit(Cuerpo());
  memTexto->setObjectName(S("memTexto"));
  memTexto->setReadOnly(true);
  g->addWidget(memTexto, 2, 1);
  auto* respuestas = new QGridLayout();
  lblOD = new QLabel(_("Ojo Derecho"), Cuerpo());
  lblOD->setObjectName(S("lblOD"));
  lblOI = new QLabel(_("Ojo Izquierdo"), Cuerpo());
  lblOI->setObjectName(S("lblOI"));
  lstOD = new QListWidget(Cuerpo());
  lstOD->setObjectName(S("lstOD"));
  lstOI = new QListWidget(Cuerpo());
  lstOI->setObjectName(S("lstOI"));
  respuestas->addWidget(lblOD, 0, 0);
  respuestas->addWidget(lblOI, 0, 1);
  respuestas->addWidget(lstOD, 1, 0);
  respuestas->addWidget(lstOI, 1, 1);
  g->addLayout(respuestas, 3, 1);
  btnDescripcionTest = new QPushButton(_("Descripción Test"), Cuerpo());
  btnDescripcionTest->setObjectName(S("btnDescripcionTest"));
  g->addWidget(btnDescripcionTest, 4, 1);

  connect(btnDescripcion, &QPushButton::clicked, this, [this] { MostrarDescripcion(); });
  connect(btnResultado, &QPushButton::clicked, this, [this] { MostrarResultado(); });
  // currentRowChanged also fires when code fills, clears or preselects a list, not just on a
  // user's choice, which is why Responder has to filter out muted and negative rows.
  connect(lstOD, &QListWidget::currentRowChanged, this, [this](int fila) { Responder(true, fila); });
  connect(lstOI, &QListWidget::currentRowChanged, this, [this](int fila) { Responder(false, fila); });
  connect(btnDescripcionTest, &QPushButton::clicked, this, [this] {
    EjecutarProtegido([this] { TfrmFicha::Create<TfrmClientes_V_Opt_IshiharaDescripcion>(this); });
  });
  resize(760, 520);
}

// The window deletes itself on closing (WA_DeleteOnClose), so the returned pointer must not be
// used after that without a guard such as QPointer.
TfrmClientes_V_Opt_Ishihara* TfrmClientes_V_Opt_Ishihara::CreateIshihara(QWidget* owner, qint64 idOptometria,
                                                                         std::function<void()> alResponder) {
  TfrmClientes_V_Opt_Ishihara* f = Create<TfrmClientes_V_Opt_Ishihara>(owner);
  f->IdOptometria = idOptometria;
  f->AlResponder = std::move(alResponder);
  f->Abrir();
  return f;
}

void TfrmClientes_V_Opt_Ishihara::Abrir() {
  cdsDatos->Open();
  // The tool window keeps exit and the four moves through the plates.
  for (QToolButton* b : {btnPrimer, btnAnterior, btnSeguent, btnUltim}) {
    b->show();
    // Without plates the buttons stay visible but disabled. Mover checks for an empty set again,
    // because the click methods are public and can be called without the buttons.
    b->setEnabled(!cdsDatos->IsEmpty());
  }
  MostrarLamina();
}

// Runs one cursor move and redraws the plate the cursor ends on. The redraw hides text and lists
// again, so after each move the user has to press one of the two buttons to see them.
void TfrmClientes_V_Opt_Ishihara::Mover(const std::function<void(TClientDataSet&)>& mover) {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  mover(*cdsDatos);
  MostrarLamina();
}

void TfrmClientes_V_Opt_Ishihara::btnPrimerClick() { Mover([](TClientDataSet& d) { d.First(); }); }
void TfrmClientes_V_Opt_Ishihara::btnAnteriorClick() { Mover([](TClientDataSet& d) { d.Prior(); }); }
void TfrmClientes_V_Opt_Ishihara::btnSeguentClick() { Mover([](TClientDataSet& d) { d.Next(); }); }
void TfrmClientes_V_Opt_Ishihara::btnUltimClick() { Mover([](TClientDataSet& d) { d.Last(); }); }

// Looks for the option number kept in the row's data, not for the row index, because empty options
// get no row. With options 1, 2 and 4 filled in, a stored 4 selects row 2. A null answer, or a
// number without a row, leaves the list unselected.
void TfrmClientes_V_Opt_Ishihara::Preseleccionar(QListWidget* lista, const QVariant& opcion) {
  lista->setCurrentRow(-1);
  if (opcion.isNull()) return;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->data(Qt::UserRole).toInt() == opcion.toInt()) lista->setCurrentRow(i);
}

void TfrmClientes_V_Opt_Ishihara::MostrarLamina() {
  // Clearing and preselecting the lists emits currentRowChanged; without the mute, Responder would
  // store again the answers just read. The rollback also restores the flag on the early returns
  // below.
  const QScopedValueRollback<bool> silencio(silenciado_, true);
  imagen_ = QImage();
  imgLamina->clear();
  lstOD->clear();
  lstOI->clear();
  for (QWidget* w : std::initializer_list<QWidget*>{memTexto, lblOD, lblOI, lstOD, lstOI}) w->hide();
  const bool hay = cdsDatos->Active() && !cdsDatos->IsEmpty();
  for (QWidget* w : std::initializer_list<QWidget*>{btnDescripcion, btnResultado}) w->setEnabled(hay);
  if (!hay) {
    // A new database brings no plates: they are content loaded into AX_ISHIHARA.
    lblNumero->setText(_("No hay láminas del Test ISHIHARA en la base de datos"));
    return;
  }
  lblNumero->setText(_("Lámina nº ") + cdsDatos->FieldByName(S("ISI_NUMERO"))->AsString());
  const QByteArray gif = cdsDatos->FieldByName(S("ISI_IMAGEN"))->Value().toByteArray();
  // A missing or unreadable picture leaves the label cleared, and the options can still be
  // answered. imagen_ keeps the picture at full size, while the label gets a scaled copy.
  if (!gif.isEmpty() && imagen_.loadFromData(gif))
    imgLamina->setPixmap(QPixmap::fromImage(imagen_.scaled(imgLamina->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  memTexto->setPlainText(cdsDatos->FieldByName(S("ISI_TEXTO"))->AsString());
  // The options as (number, text), empty ones left out.
  for (int n = 1; n <= 5; ++n) {
    const QString texto = cdsDatos->FieldByName(QStringLiteral("ISI_OPCION_%1").arg(n))->AsString();
    if (texto.trimmed().isEmpty()) continue;
    for (QListWidget* l : {lstOD, lstOI}) {
      auto* item = new QListWidgetItem(texto, l);
      // Keeps the option's own number with the row, since rows close the gaps left by empty
      // options. Responder sends this number and Preseleccionar searches for it.
      item->setData(Qt::UserRole, n);
    }
  }
  // The false argument stops Qt from opening the connection as a side effect of looking it up.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(S("SELECT OIS_OD_OPCION, OIS_OI_OPCION FROM CL_OPT_ISHIHARA WHERE OIS_OPT_ID = ? AND OIS_ISI_ID = ?"));
  q.addBindValue(IdOptometria);
  q.addBindValue(cdsDatos->FieldByName(S("ISI_ID"))->Value());
  if (!q.exec()) {
    MostrarError(MensajeServidor(q.lastError()));
    return;
  }
  // No row means that this plate has no stored answer in this examination, so nothing is
  // preselected for either eye.
  if (q.next()) {
    Preseleccionar(lstOD, q.value(0));
    Preseleccionar(lstOI, q.value(1));
  }
}

void TfrmClientes_V_Opt_Ishihara::MostrarDescripcion() {
  memTexto->show();
  for (QWidget* w : std::initializer_list<QWidget*>{lblOD, lblOI, lstOD, lstOI}) w->hide();
}

void TfrmClientes_V_Opt_Ishihara::MostrarResultado() {
  memTexto->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{lblOD, lblOI, lstOD, lstOI}) w->show();
}

// A negative row comes from clearing the selection and is not an answer. The eye decides both the
// list that is read and the pair of flags sent to the procedure: 1 and 0 for the right eye, 0 and
// 1 for the left.
void TfrmClientes_V_Opt_Ishihara::Responder(bool derecho, int fila) {
  if (silenciado_ || fila < 0 || !cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  QListWidget* lista = derecho ? lstOD : lstOI;
  const int opcion = lista->item(fila)->data(Qt::UserRole).toInt();
  QString error;
  {
    // Done (and committed) before the recount reads the answers.
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    q.prepare(S("EXECUTE PROCEDURE OIS_ISHIHARA_Resultado(?, ?, ?, ?, ?)"));
    q.addBindValue(IdOptometria);
    q.addBindValue(cdsDatos->FieldByName(S("ISI_ID"))->Value());
    q.addBindValue(derecho ? 1 : 0);
    q.addBindValue(derecho ? 0 : 1);
    q.addBindValue(opcion);
    if (!q.exec()) error = MensajeServidor(q.lastError());
  }
  if (!error.isEmpty()) {
    MostrarError(error);
    // The lists show again what is stored, once this change of row is over.
    QTimer::singleShot(0, this, [this] {
      // MostrarLamina empties the very list whose signal brought us here, so it must not run
      // inside that signal. It also hides the lists, hence the second call, which brings them back
      // with the stored answers.
      MostrarLamina();
      MostrarResultado();
    });
    return;
  }
  // What the recount raises is shown, never swallowed.
  if (AlResponder) EjecutarProtegido([this] { AlResponder(); });
}

// --- description ----------------------------------------------------------------------------------

TfrmClientes_V_Opt_IshiharaDescripcion::TfrmClientes_V_Opt_IshiharaDescripcion(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmClientes_V_Opt_IshiharaDescripcion"));
  setWindowTitle(_("Descripción Test Ishihara"));
  setAttribute(Qt::WA_DeleteOnClose);
  PanelTienda->hide();
  auto* v = new QVBoxLayout(Cuerpo());
  // Adds a bold heading and a read-only text below it, and hands the new edit back through the
  // reference to the member. The literals are UTF-8, so they are decoded as such before
  // translation.
  auto texto = [&](QPlainTextEdit*& m, const char* nombre, const char* titulo, const char* cuerpo) {
    auto* t = new QLabel(_(QString::fromUtf8(titulo)), Cuerpo());
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t);
    m = new QPlainTextEdit(_(QString::fromUtf8(cuerpo)), Cuerpo());
    m->setObjectName(S(nombre));
    m->setReadOnly(true);
    v->addWidget(m);
  };
  texto(memGenetica, "memGenetica", "Genética de los Colores",
        "La visión de los colores depende de tres tipos de conos de la retina, sensibles al rojo, al verde y al azul. "
        "Los genes de los pigmentos del rojo y del verde están en el cromosoma X: por eso las alteraciones del rojo y "
        "del verde (protanopía, deuteranopía y sus formas leves) son mucho más frecuentes en los hombres, que tienen un "
        "solo cromosoma X, que en las mujeres, que suelen ser portadoras sin padecerlas. Las alteraciones del azul son "
        "raras y no dependen del sexo.");
  texto(memProceder, "memProceder", "Como proceder",
        "Siente al cliente frente a la pantalla, a unos 75 cm, con buena iluminación y con su corrección habitual de "
        "cerca. Tape un ojo y muestre cada lámina durante unos 3 segundos; anote lo que el cliente lee o sigue con la "
        "vista en la lista de ese ojo. Repita con el otro ojo. La primera lámina la leen todas las personas y sirve de "
        "demostración. Pulse \"Descripción\" para ver qué ve en cada lámina un ojo normal y uno con alteración.");
  auto* gracias = new QLabel(_("Agradecemos la documentación de este test a sus autores y divulgadores."), Cuerpo());
  gracias->setObjectName(S("lblAgradecimiento"));
  gracias->setWordWrap(true);
  v->addWidget(gracias);
  resize(560, 480);
}
