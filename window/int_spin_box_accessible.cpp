/*
 * Connects the spin box to Qt's accessibility framework. One factory, shared by every box, builds
 * an adapter when Qt asks for one, and the adapter reads text, value and limits from the live box,
 * so it keeps no copy to go stale. Separately, each box's text changes are announced as value
 * events.
 */
#include "int_spin_box_accessible.h"

#include "int_spin_box.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {

class IntSpinBoxAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit IntSpinBoxAccessible(IntSpinBox* box) : QAccessibleWidget(box, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Cast before the conversion to void*: the value interface is a second base, whose address
        // can differ from this.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        // The raw text can disagree with currentValue(): with bounds 5 to 10, an emptied box gives
        // "" here but 5 there.
        if (type == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return box()->value(); }
    // A value is typed into the box, where the window's key handlers see it; one set from
    // outside would bypass them.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return box()->highest(); }
    QVariant minimumValue() const override { return box()->lowest(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    IntSpinBox* box() const { return static_cast<IntSpinBox*>(widget()); }
};

QAccessibleInterface* IntSpinBoxAccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("IntSpinBox") || !object || !object->isWidgetType())
        return nullptr;
    return new IntSpinBoxAccessible(static_cast<IntSpinBox*>(object));
}

}  // namespace

void MakeAccessible(IntSpinBox* box)
{
    // The static's initializer runs once, so later boxes add no duplicate factory.
    static const bool kFactoryInstalled = [] {
        QAccessible::installFactory(IntSpinBoxAccessibleFactory);
        return true;
    }();
    Q_UNUSED(kFactoryInstalled);
    QObject::connect(box->findChild<QLineEdit*>(), &QLineEdit::textChanged, box, [box] {
        if (!QAccessible::isActive())
            return;
        QAccessibleValueChangeEvent event(box, box->value());
        QAccessible::updateAccessibility(&event);
    });
}
