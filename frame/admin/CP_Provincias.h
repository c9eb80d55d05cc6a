/*
 * Declares the province card, with one edit per editable column, and the list whose rows are
 * opened in that card.
 */
#pragma once
// Provinces: their card and their list.
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class TfrmCP_Provincias : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCP_Provincias(QWidget* owner);
  TWzEditAvancat *txtProvincia, *txtPais, *txtCP, *txtPrefijo;
};

class TfrmCP_Provincias_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCP_Provincias_Gestion(QWidget* owner);
  void FormCreate() override;
};
