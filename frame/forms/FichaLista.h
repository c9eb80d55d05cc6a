#pragma once
// A card that edits a whole small table as one list in a grid (the forms of address, the
// discount reasons): of the record buttons only exit and save, the buttons to add and delete
// a row over the editable grid, and the grid showing one column.
#include <QString>
#include <functional>

class QPushButton;
class TField;
class TfrmFicha;
class TGridDatos;

struct TListaFicha {
  TGridDatos* grid = nullptr;
  QPushButton *btnAnadirSerie = nullptr, *btnEliminarSerie = nullptr;
};

// Builds it in the card's body; each time cdsDatos opens, only `campo` shows, under `titulo`,
// after `ajustar` (may be empty) has set the column's own rules. The buttons' clicks are the
// card's to connect.
TListaFicha CrearListaFicha(TfrmFicha* ficha, const char* nombreGrid, const QString& campo, const QString& titulo,
                            std::function<void(TField&)> ajustar = {});
