#pragma once
// Adapter from the client dataset (dataset/, TClientDataSet) to the engine's data source.
// The dataset layer is being built in parallel; until it lands this header only declares the
// adapter's shape, and nothing builds on it. Fill it in once dataset/ is in main:
//   Nombre()  -> the name given at construction ("fdsReport")
//   Campos()  -> the dataset's field names
//   NumFilas()-> the dataset's record count
//   First()/Next()/Eof() -> the dataset's own cursor
//   Valor(c)  -> FieldByName(c)->Value(), a null QVariant for a null field
// A nested detail dataset follows its master's row by itself, so a detail band over it needs no
// link fields in the template.
