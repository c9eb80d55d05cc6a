#pragma once
// The maker's controls the windows are built from: edits that move to the next field on Enter
// and show the focused field in a highlight colour (plain and bound to a dataset field), combo
// boxes, lookup combos, date edits, memos; a month calendar with marked days; the tiled picture
// behind the MDI children; the user's special folders.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

class QMdiArea;
class TClientDataSet;
class TField;
class TWzEnlaceCampo;

// Feeds bound controls from a dataset's current row. With AutoEdit a change typed into a
// control puts the dataset into edit; without it the controls are read-only until the row is
// being edited or inserted by code (the rights of a card switch it off).
class TDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TDataSource(TClientDataSet* dataSet = nullptr, QObject* parent = nullptr);
  ~TDataSource() override;

  TClientDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TClientDataSet* dataSet);
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool on);
  // Whether a control may change its field now.
  bool PuedeEditar() const;
  // Writes what is being typed in every bound control into the row (before a post). Throws
  // the field's error, after putting the focus back in the control that holds the bad text.
  void UpdateRecord();

 signals:
  // The row shown changed (another row, reloaded, cancelled): controls read their field again.
  void FilaCambiada();
  // A value of the current row changed.
  void ValoresCambiados();
  void EstadoCambiado();

 private:
  friend class TWzEnlaceCampo;
  QPointer<TClientDataSet> dataSet_;
  bool autoEdit_ = true;
  std::vector<TWzEnlaceCampo*> enlaces_;
  std::vector<QMetaObject::Connection> conexiones_;
};

// The link between one control and one field of a data source.
class TWzEnlaceCampo : public QObject {
  Q_OBJECT
 public:
  explicit TWzEnlaceCampo(QWidget* control);
  ~TWzEnlaceCampo() override;

  void Enlazar(TDataSource* origen, const QString& campo);
  TDataSource* Origen() const { return origen_; }
  QString NombreCampo() const { return campo_; }
  TField* Campo() const;
  bool Editable() const;
  // The user changed the control: starts the edit and writes the value. A value the field
  // refuses stays pending in the control until it is left or the row is saved.
  void Cambiado();
  // The user is typing: starts the edit; the value is written when the control is left, on
  // Enter or when the row is saved, so the field's rules run once per value entered.
  void Tecleado();
  bool Pendiente() const { return pendiente_; }
  // Writes a pending value; throws the field's error.
  void Escribir();
  // Shows the field again, dropping a pending value.
  void Reiniciar();

  // Set by the control: show the field, write the control's value into the field, lock it.
  std::function<void(TField*)> Mostrar;
  std::function<void(TField&)> Volcar;
  std::function<void(bool)> SoloLectura;
  // Optional: turns the typed text into the control's value before it is written; throws
  // ERechazo when the text is no value.
  std::function<void()> Aceptar;

 private:
  friend class TDataSource;
  void Refrescar(bool respetarPendiente);
  QWidget* control_;
  QPointer<TDataSource> origen_;
  QString campo_;
  void FijarFoco();
  void Etiquetar();
  const TField* etiquetado_ = nullptr;  // the field last given a caption
  bool escribiendo_ = false;
  bool pendiente_ = false;
  // Focus policy the control had before a calculated or read-only field took it away.
  std::optional<Qt::FocusPolicy> focoOriginal_;
};

// A column's name in words ("OPT_MEDIA_DISTANCIA" -> "Media distancia"), for a field nobody
// gave a caption.
QString RotuloDeColumna(const QString& columna);

// Focus colour and key handling shared by the edit family.
struct TWzComportamiento {
  QColor ColorAlSeleccionar = QColor(83, 165, 255);
  bool ColorCanviAlSeleccionar = true;
  bool IntroPerTabulador = true;
  bool CanviarPuntsPerComes = false;
  bool IgnorarSimbolMes = false;

  void Entrar(QWidget* w);
  void Salir(QWidget* w);
  // Enter, "." and "+" as the options say; every other key goes on to `base`.
  void Tecla(QWidget* w, QKeyEvent* e, const std::function<void(QKeyEvent*)>& base) const;

 private:
  QColor recordado_;
  bool enFoco_ = false;
};

// Moves the focus, after the current event, to the next control in tab order of the window
// (or MDI child) holding `desde`; from the last it wraps to the first.
void FocoSiguiente(QWidget* desde);
// Background colour of an edit (its "Color").
QColor ColorControl(const QWidget* w);
void SetColorControl(QWidget* w, const QColor& c);

#define WZ_PROPIEDADES_COLOR                                                                  \
  QColor ColorAlSeleccionar() const { return wz_.ColorAlSeleccionar; }                       \
  void SetColorAlSeleccionar(const QColor& c) { wz_.ColorAlSeleccionar = c; }                \
  bool ColorCanviAlSeleccionar() const { return wz_.ColorCanviAlSeleccionar; }               \
  void SetColorCanviAlSeleccionar(bool b) { wz_.ColorCanviAlSeleccionar = b; }               \
  QColor Color() const { return ColorControl(this); }                                        \
  void SetColor(const QColor& c) { SetColorControl(this, c); }

#define WZ_PROPIEDAD_INTRO                                                                    \
  bool IntroPerTabulador() const { return wz_.IntroPerTabulador; }                           \
  void SetIntroPerTabulador(bool b) { wz_.IntroPerTabulador = b; }

// Plain edit, not bound to a field.
class TWzEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TWzEdit(QWidget* parent = nullptr);
  WZ_PROPIEDADES_COLOR
  WZ_PROPIEDAD_INTRO
  bool CanviarPuntsPerComes() const { return wz_.CanviarPuntsPerComes; }
  void SetCanviarPuntsPerComes(bool b) { wz_.CanviarPuntsPerComes = b; }

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  TWzComportamiento wz_;
};

// Edit bound to a field: shows the field's text and writes what is typed into it.
class TWzEditAvancat : public QLineEdit {
  Q_OBJECT
 public:
  explicit TWzEditAvancat(QWidget* parent = nullptr);
  WZ_PROPIEDADES_COLOR
  WZ_PROPIEDAD_INTRO
  bool CanviarPuntsPerComes() const { return wz_.CanviarPuntsPerComes; }
  void SetCanviarPuntsPerComes(bool b) { wz_.CanviarPuntsPerComes = b; }
  bool IgnorarSimbolMes() const { return wz_.IgnorarSimbolMes; }
  void SetIgnorarSimbolMes(bool b) { wz_.IgnorarSimbolMes = b; }

  void SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }
  TWzEnlaceCampo* Enlace() const { return enlace_; }

  // The text of a value that is not empty: `mostrar` while the edit does not have the focus,
  // `editar` while it has it (what is typed is read as the field reads text either way). An empty
  // function shows the field's own text.
  using TFormato = std::function<QString(const TField&)>;
  void SetFormato(TFormato mostrar, TFormato editar);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  TWzComportamiento wz_;
  TWzEnlaceCampo* enlace_;

 private:
  QString Texto(TField* f) const;
  TFormato formatoMostrar_, formatoEditar_;
};

// Combo box bound to a field: the field holds the text chosen or typed.
class TWzComboAvancat : public QComboBox {
  Q_OBJECT
 public:
  explicit TWzComboAvancat(QWidget* parent = nullptr);
  WZ_PROPIEDADES_COLOR
  WZ_PROPIEDAD_INTRO
  void SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }
  TWzEnlaceCampo* Enlace() const { return enlace_; }

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  TWzComportamiento wz_;
  TWzEnlaceCampo* enlace_;
  bool mostrando_ = false;
};

// Combo box bound to a key field, listing the rows of another dataset by a text field.
class TWzLookupComboAvancat : public QComboBox {
  Q_OBJECT
 public:
  explicit TWzLookupComboAvancat(QWidget* parent = nullptr);
  WZ_PROPIEDADES_COLOR
  WZ_PROPIEDAD_INTRO
  void SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }
  // The list: rows of `lista`, key in `campoClave`, text in `campoLista`.
  void SetLista(TClientDataSet* lista, const QString& campoClave, const QString& campoLista);
  QVariant ValorClave() const { return currentData(); }
  TWzEnlaceCampo* Enlace() const { return enlace_; }

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void LlenarLista();
  TWzComportamiento wz_;
  TWzEnlaceCampo* enlace_;
  QPointer<TClientDataSet> lista_;
  QString campoClave_, campoLista_;
  bool mostrando_ = false;
};

// Date edit bound to a field. Shown blank when the field is empty; emptying it (Delete or
// Backspace on the whole text) empties the field.
class TWzDataAvancat : public QDateEdit {
  Q_OBJECT
 public:
  explicit TWzDataAvancat(QWidget* parent = nullptr);
  WZ_PROPIEDADES_COLOR
  WZ_PROPIEDAD_INTRO
  void SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }
  TWzEnlaceCampo* Enlace() const { return enlace_; }
  // The date shown; FechaNula() when blank.
  QDate Fecha() const;
  bool Vacia() const { return date() == minimumDate(); }
  // Reads a typed date: "15/03/1980", "15031980", "15/03/80", "15/03" (this year). An empty
  // optional when it is no date; a null QDate for a blank text.
  static std::optional<QDate> InterpretarTexto(const QString& texto);

  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 protected:
  QDateTime dateTimeFromText(const QString& text) const override;
  QString textFromDateTime(const QDateTime& dt) const override;
  bool focusNextPrevChild(bool next) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  TWzComportamiento wz_;
  TWzEnlaceCampo* enlace_;
  bool mostrando_ = false;

 private:
  // Takes what was typed as the date (throws ERechazo for a date that does not exist).
  void AceptarTexto();
  // Leaving or Enter: takes the typed date, or says why not and shows the old one again.
  void Confirmar();
  void PrepararCalendario();
  bool tecleado_ = false;
};

// Memo bound to a text field. Enter is a line break here.
class TWzMemoAvancat : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TWzMemoAvancat(QWidget* parent = nullptr);
  WZ_PROPIEDADES_COLOR
  void SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }
  TWzEnlaceCampo* Enlace() const { return enlace_; }

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  TWzComportamiento wz_;
  TWzEnlaceCampo* enlace_;
  bool mostrando_ = false;
};

// Month calendar that marks given days (the agenda marks the days with appointments).
class TWzCalendari : public QCalendarWidget {
  Q_OBJECT
 public:
  explicit TWzCalendari(QWidget* parent = nullptr);

  QColor Color_CeldaBuida_Fondo = Qt::white;
  QColor Color_CapDeSetmana_Fondo = Qt::red;
  QColor Color_CapDeSetmana_Font = Qt::white;
  QColor Color_DiaRemarcat_Fondo = Qt::blue;
  QColor Color_DiaRemarcat_Font = Qt::black;
  QColor Color_DiaNormal_Fondo;  // the tooltip background of the platform
  QColor Color_DiaNormal_Font = Qt::black;

  void Inicialitzar();
  void AfegirData(const QDate& data);
  int NumeroDates() const { return int(marcadas_.size()); }

  // How a cell is painted: background and text; `vacia` for a cell of no day of the shown
  // month; `propia` for the selected day, which keeps the platform's selection colours.
  struct TColoresCelda {
    QColor fondo, texto;
    bool vacia = false, propia = false;
  };
  TColoresCelda ColoresCelda(const QDate& dia) const;

 protected:
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

 private:
  QSet<QDate> marcadas_;
};

// Tiles a picture behind the MDI children of the main window's MDI area.
class TWzFondoMDI : public QObject {
  Q_OBJECT
 public:
  // Throws std::invalid_argument without an MDI area.
  explicit TWzFondoMDI(QMdiArea* area);
  ~TWzFondoMDI() override;
  const QPixmap& Bitmap() const { return bitmap_; }
  void SetBitmap(const QPixmap& p);

 private:
  QPointer<QMdiArea> area_;
  QBrush anterior_;
  QPixmap bitmap_;
};

// The user's special folders, read once at creation. On this platform they come from the
// desktop's standard locations; names without an equivalent are empty.
class TWzPathsSistema : public QObject {
  Q_OBJECT
 public:
  explicit TWzPathsSistema(QObject* parent = nullptr);

  const QString& Temp() const { return temp_; }
  const QString& AppData() const { return appData_; }
  const QString& Cache() const { return cache_; }
  const QString& DeskTop() const { return desktop_; }
  const QString& Fonts() const { return fonts_; }
  const QString& Personal() const { return personal_; }
  const QString& MyPictures() const { return pictures_; }
  const QString& LocalAppData() const { return localAppData_; }
  const QString& Programs() const { return programs_; }
  const QString& Templates() const { return templates_; }
  static QString ComponentVersion() { return QStringLiteral("4.00.00.00"); }

  // Expands one %NAME% environment variable in a path; anything else returns it unchanged.
  static QString ExpandirVariables(const QString& ruta);

 private:
  QString temp_, appData_, cache_, desktop_, fonts_, personal_, pictures_, localAppData_, programs_,
      templates_;
};

// A check box bound to a 0/1 small-integer field (ticked unless empty or 0).
class TWzCheckAvancat : public QCheckBox {
  Q_OBJECT
 public:
  explicit TWzCheckAvancat(const QString& texto, QWidget* parent = nullptr);
  // A named check box already bound to `campo` of `origen`.
  static TWzCheckAvancat* Crear(QWidget* padre, const char* nombre, const QString& texto, TDataSource* origen,
                                const QString& campo);
  void SetDataSource(TDataSource* origen, const QString& campo);
  TWzEnlaceCampo* Enlace() const { return enlace_; }

 private:
  TWzEnlaceCampo* enlace_;
  bool mostrando_ = false;
};

// A bound control of type T (edit, combo, date, memo) in `padre`, named `nombre` so that tests
// find it, on `campo` of `origen`; left unbound without an origin.
template <class T>
T* CrearControl(QWidget* padre, const char* nombre, TDataSource* origen, const QString& campo) {
  auto* c = new T(padre);
  c->setObjectName(QString::fromLatin1(nombre));
  if (origen) c->SetDataSource(origen, campo);
  return c;
}
