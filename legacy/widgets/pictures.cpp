/*
 * Loads pictures and the program icon from the compiled-in kvt_resources, registering them once on
 * first use.
 */
#include "pictures.h"

#include <QHash>

static void initKvtResources()
{
    Q_INIT_RESOURCE(kvt_resources);
}

namespace kvt {

QPixmap LoadResPicture(const QString &name)
{
    // A function-local static, so the registration runs once, on the first call.
    static bool loaded = (initKvtResources(), true);
    (void)loaded;
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    // Each name is loaded once and cached; a name that fails to load caches a null pixmap.
    if (it == cache.end())
        it = cache.insert(name, QPixmap(QStringLiteral(":/kvt/") + name + QStringLiteral(".bmp")));
    return *it;
}

QIcon ProgramIcon()
{
    static bool loaded = (initKvtResources(), true);
    (void)loaded;
    return QIcon(QStringLiteral(":/kvt/icon.png"));
}

} // namespace kvt
