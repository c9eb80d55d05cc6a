#pragma once
// The letter editor ("Documento del Seguimiento de Clientes"): the rich-text editor frame on one
// letter column (a mailing's MAI_CARTA, the settings' recall letters), with the merge-field box.
// Nothing reaches the column until "Guardar" or a yes to a save question.
#include <QPointer>
#include <QVariantList>
#include <QWidget>

class QComboBox;
class QToolButton;
class TClientDataSet;
class TField;
class TframEditor;

class TfrmMailings_Carta : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAncho = 798;

  // Opens a window on the column (shown at once, deleted when closed). guardarAlSalir: saving
  // posts and applies the column's dataset; otherwise it only writes the column and the window
  // that owns the dataset saves it.
  static TfrmMailings_Carta* CreateCarta(TField* campo, bool guardarAlSalir);

  TfrmMailings_Carta(TField* campo, bool guardarAlSalir);

  // "Guardar": the text into the column (posted and applied when guardarAlSalir); false, told,
  // when it could not be kept. The window stays open.
  bool Guardar();
  // "Salir", Escape: asks to keep a modified text, then closes.
  void Salir();
  // The first local file of a drop, after the save question.
  void SoltarFicheros(const QList<QUrl>& urls);
  // Writes "[campo]" in bold italic at the caret.
  void InsertarCampo(const QString& campo);

  TframEditor* Editor() const { return frmEditor; }
  bool Modificado() const;

  TframEditor* frmEditor;
  QToolButton *btnGuardar, *btnSalir;
  QComboBox* cmbCampos;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Cargar();
  TField* Campo() const;
  QVariantList Clave() const;  // the key of the dataset's current row

  QPointer<TClientDataSet> datos_;
  QString columna_;
  QVariantList clave_;
  bool guardarAlSalir_;
  bool saliendo_ = false;  // the exit routine asks; the close box's question is skipped
};
