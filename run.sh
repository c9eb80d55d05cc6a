#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database on first use and starts the program.
source "$(dirname "$0")/scripts_common.sh"
install_missing
build Lentora CrearBBDD ibescript runtime_files catalogues locale_scripts
BIN="$BUILD/bin"
DATA="${LENTORA_DATA_DIR:-$TOP/datos}"
DB="$DATA/Optica.fdb"
mkdir -p "$DATA"
if [[ ! -f "$DB" ]]; then
  echo "Creating the database $DB"
  if [[ -z "${LENTORA_ADMIN_PASSWORD:-}" ]]; then
    if [[ -t 0 ]]; then
      read -r -s -p "Password for the administrator employee '${LENTORA_ADMIN_LOGIN:-Administrador}': " LENTORA_ADMIN_PASSWORD; echo
    else
      echo "Set LENTORA_ADMIN_PASSWORD to the administrator's password for the new database." >&2
      exit 1
    fi
  fi
  LENTORA_ADMIN_PASSWORD="$LENTORA_ADMIN_PASSWORD" "$BIN/CrearBBDD" "$DB" --ini "$BIN/Lentora.ini" --login "${LENTORA_ADMIN_LOGIN:-Administrador}"
fi
[[ -f "$BIN/Lentora.ini" ]] || "$BIN/CrearBBDD" --solo-ini "$DB" --ini "$BIN/Lentora.ini"
exec "$BIN/Lentora" "$@"
