#pragma once
// The database check: the server finds and corrects what its constraints cannot prevent
// ("AX_CorreccionErrores") and the window lists what it corrected, grouped by table, with the
// card of each row a double click away.
#include "frame/forms/Gestion.h"

class TfrmAX_CorreccionErrores : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmAX_CorreccionErrores(QWidget* owner = nullptr);

  void FormCreate() override;
  // The first press runs the check and tells how many errors it corrected; a later press shows
  // that result again without running it anew (its corrections are made). A failed run is not
  // a result: the next press runs again.
  void btnCorregirErroresClick();
  // Opens the card of the current row through the history's catalogue.
  void bnVisualizarClick();
  void gridResultatsDblClick() override;

  QToolButton* btnCorregirErrores;
  QToolButton* bnVisualizar;

 private:
  void Comprobar();  // runs the server's check and lists what it corrected
  bool comprobada_ = false;
  int corregidos_ = 0;
};
