# Installs the Debian packages the project needs, naming each one; sourced by run.sh, test.sh
# and bench.sh. Only what is missing is installed, as root or through sudo.

KVITAL_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins qt6-translations-l10n
    libsqlite3-dev libzip-dev zlib1g-dev pxlib-dev
    libpq-dev
    fonts-liberation2
    xdg-utils
)
KVITAL_TEST_PACKAGES=(
    libgtest-dev xvfb xauth poppler-utils python3-openpyxl locales sqlite3 postgresql
)

kvital_missing() {
    local pkg missing=()
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    echo "${missing[@]}"
}

kvital_install() {
    local missing
    missing=$(kvital_missing "$@")
    [ -z "$missing" ] && return 0
    echo "Устанавливаются пакеты: $missing"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Нужны права root для установки: $missing" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # shellcheck disable=SC2086
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends $missing
}

# The Russian locale that the locale-independence tests run under.
kvital_ensure_ru_locale() {
    locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    if [ -f /etc/locale.gen ]; then
        "${sudo[@]}" sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen ||
            echo 'ru_RU.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
        "${sudo[@]}" locale-gen >/dev/null || echo "ru_RU.UTF-8 не создана; тесты под русской локалью будут пропущены" >&2
    fi
}

kvital_configure() {
    local dir=$1 type=${2:-RelWithDebInfo}
    shift 2 || true
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
}
