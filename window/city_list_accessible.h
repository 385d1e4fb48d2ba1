// What assistive technology meets in the city list: a list (role List) whose items (role
// ListItem) are the city names, made one by one as they are asked for.
#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

// A QAccessible factory: the list's interface for a CityListView, nothing for other classes.
QAccessibleInterface* CityListAccessibleFactory(const QString& className, QObject* object);
