#pragma once
// The key, soft-delete and shop columns of a window's dataset, found by their names. Cards,
// lists and line editors read them the same way with small differences, named at each call:
//   Ficha:   a field flagged as key wins; else the first "ID" or six-character "xxxxID"
//            (characters 5-6 "ID"), which is then flagged as key;
//   Gestion: the last "ID" or "xxxxID" wins, "EMP_ID" excepted; nothing is flagged;
//   Detalle: the last field flagged as key, "ID" or "xxxxID" wins, and is flagged as key.
// In all three the soft-delete column is a ten-character "xxxxOCULTO" and the shop column
// "ID_EMPRESA" or a ten-character "xxxxEMP_ID".
#include <QString>

class TClientDataSet;

enum class TVarianteCampos { Ficha, Gestion, Detalle };

struct TCamposEspeciales {
  QString Clave, Oculto, Optica;
};

TCamposEspeciales BuscarCamposEspeciales(TClientDataSet& ds, TVarianteCampos variante);
