#pragma once
// A small word processor to place inside a window: rich-text editor with a ruler for the
// paragraph indents, a format bar, a command bar, menus and a status bar. Bound to a memo
// column, it keeps the text there as RTF (rtf/Rtf.h), so other programs read it too.
//
//   frame->Inicializar(dsDatos, "OPT_OBSERVACIONES");
#include <QPointer>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QFontComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;
class TDataSource;
class TField;
class TWzEnlaceCampo;
class TframEditor;

// The text control. It tells the frame what kind of change the next undo step is, and opens
// links only through the frame's safe handler.
class TEditorTexto : public QTextEdit {
  Q_OBJECT
 public:
  explicit TEditorTexto(TframEditor* frame, QWidget* parent = nullptr);
  void PegarComoTexto();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  TframEditor* frame_;
  QString enlacePulsado_;
  bool soloTexto_ = false;
};

// The ruler: first-line, left and right indent markers of the current paragraph.
class TReglaEditor : public QWidget {
  Q_OBJECT
 public:
  enum Marcador { Ninguno = -1, Primera = 0, Izquierda = 1, Derecha = 2 };
  static constexpr int kAnchoMarcador = 9;

  explicit TReglaEditor(TframEditor* frame, QWidget* parent = nullptr);
  // Positions in ruler pixels: first line and left from the formatting rectangle's left edge,
  // right from its right edge.
  void Colocar(int primera, int izquierda, int derecha);
  // Left edge of the marker's drawing, in ruler coordinates.
  int XMarcador(Marcador m) const;
  // While a marker is dragged, the x of its guide line in the editor's viewport; -1 otherwise.
  int XGuia() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int Origen() const;  // ruler x of the formatting rectangle's left edge
  int Fin() const;     // ruler x of its right edge
  TframEditor* frame_;
  int pos_[3] = {0, 0, 0};
  Marcador arrastre_ = Ninguno;
  int xArrastre_ = 0;
  int desplazamiento_ = 0;
  friend class TframEditor;
};

// Paragraph indents as the ruler and the commands see them, in points: the first line from the
// left margin, the other lines from the first line, the right from the right margin.
struct TSangrias {
  int primera = 0;
  int izquierda = 0;
  int derecha = 0;
};

class TframEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TframEditor(QWidget* parent = nullptr);
  ~TframEditor() override;

  // Called once by the embedding window; with a data source, the text is bound to that memo column.
  void Inicializar(TDataSource* origen = nullptr, const QString& campo = QString());
  void SetDataSource(TDataSource* origen, const QString& campo);
  TWzEnlaceCampo* Enlace() const { return enlace_; }

  // The character format commands act on: the selection's, else the insertion point's.
  QTextCharFormat AtributosActuales() const;
  void AplicarAtributos(const QTextCharFormat& f);
  TSangrias Sangrias() const;
  void SetSangrias(const TSangrias& s);

  // Before replacing the text: offers to keep the changes in the bound column. False when the
  // user cancelled.
  bool ComprobarGuardar();
  // For a window that keeps the text itself: called instead of writing the bound column when the
  // user agrees to keep the changes; false when they could not be kept (the command stops).
  std::function<bool()> GuardarCambios;
  // Loads a file as RTF or, when it is not RTF, as plain text. False (the user told) when it
  // cannot be read (the text stays) or is damaged RTF (what could be read is shown).
  bool CargarFichero(const QString& fichero);

  TEditorTexto* Editor() const { return editor_; }
  TReglaEditor* Regla() const { return regla_; }
  QMenu* MenuInsertar() const { return mnuInsertar_; }
  QString TextoPanel(int panel) const;

  // Opens a link of the text: only web and mail addresses, after the user agrees.
  void AbrirEnlace(const QString& href);
  // The kind of change being made, for the undo captions (index into the kind names).
  void TipoCambio(int tipo) { tipoCambio_ = tipo; }
  void Arrastrado(TReglaEditor::Marcador m, int xMarcador);
  void ActualizarSeleccion();

  // Commands (also the buttons' and menus' handlers).
  void Nuevo();
  void Abrir();
  void Exportar(bool soloSeleccion = false);
  void Imprimir();
  // The document on the printer as the editor lays it out; false when it could not be printed.
  static bool ImprimirDocumento(const QTextDocument& documento, QPrinter& impresora);
  void Deshacer();
  void Rehacer();
  void PegadoEspecial();
  void Buscar(bool reemplazar = false);
  bool BuscarSiguiente();
  void InsertarImagen();
  void Fuente();
  void Parrafo();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QAction* Accion(const char* nombre, const QString& texto, const QString& pista, std::function<void()> orden);
  QMenu* MenuColores(const char* nombre, bool fondo);
  void ElegirColor(bool fondo, int indice);
  void MarcarColor(QMenu* menu, bool fondo);
  void ActualizarCambio();
  void ActualizarPegar();
  void ActualizarParrafo();
  void ActualizarSoloLectura();
  void FormatoCaracter(const std::function<void(QTextCharFormat&)>& cambio, bool enfocar = true);
  void Enfocar();
  void MostrarCampo(TField* f);
  void VolcarCampo(TField& f);
  void SoltarPendiente();
  void SustituirSinAvisos(const std::function<void()>& cambio);
  QString Dialogo(bool guardar, const QString& filtro, bool* soloLectura = nullptr, QString* filtroElegido = nullptr);

  TEditorTexto* editor_ = nullptr;
  TReglaEditor* regla_ = nullptr;
  QToolBar* formatBar_ = nullptr;
  QToolBar* speedBar_ = nullptr;
  QFontComboBox* fontName_ = nullptr;
  QSpinBox* fontSize_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* panel_[2] = {nullptr, nullptr};
  QMenu* mnuArchivo_ = nullptr;
  QMenu* mnuEditar_ = nullptr;
  QMenu* mnuInsertar_ = nullptr;
  QMenu* mnuFormato_ = nullptr;
  QMenu* mnuColor_ = nullptr;
  QMenu* mnuFondo_ = nullptr;

  QAction *actNegrita_, *actItalica_, *actSubrayado_, *actIzquierda_, *actCentrar_, *actDerecha_, *actSuper_,
      *actSub_, *actVinetas_, *actCortar_, *actCopiar_, *actPegar_, *actDeshacer_, *actRehacer_;
  QAction *mnuDeshacer_, *mnuRehacer_, *mnuCortar_, *mnuCopiar_, *mnuPegar_, *mnuPegadoEspecial_,
      *mnuPropiedadesObjeto_, *mnuObjeto_, *mnuParrafo_;
  QAction *ctxCortar_, *ctxCopiar_, *ctxPegar_;
  QMenu* mnuContexto_ = nullptr;

  TWzEnlaceCampo* enlace_ = nullptr;
  bool soloLecturaDatos_ = false;
  bool soloLecturaFichero_ = false;
  bool actualizando_ = false;  // the controls are being set from the selection
  bool sinAvisos_ = false;     // text replaced by a command: no change reaches the column
  bool diferir_ = false;
  bool retener_ = false;
  bool reemplazado_ = false;  // the last load replaced the text       // typing marks the column pending; it is written on leaving or saving
  QString ultimoGuardado_;
  int tipoCambio_ = 0;
  std::vector<std::pair<int, int>> tipos_;  // undo steps when added, kind
  QString buscado_;
  QString reemplazo_;
  int tokenAperturas_ = -1;
  friend class TEditorTexto;
  friend class TReglaEditor;
};
