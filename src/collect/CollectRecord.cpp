#include "CollectRecord.h"

#include "CarCatalogue.h"

#include <array>

namespace {

constexpr std::array<const char*, 9> StatusNames{"genuine", "formatting", "allowed",   "damaged", "tweaked",
                                                 "error",   "unchecked",  "refused", "partial"};

} // namespace

// A refusal names the file the player announced, not its car.
QString CollectRecord::carName() const
{
    if (isKeptFile() || !car.isEmpty())
        return car;
    const Car* announced = CarCatalogue::carOfDescriptorName(name);
    return announced ? announced->listEntry : QString();
}

QString CollectRecord::statusName(Status status)
{
    return QString::fromLatin1(StatusNames[std::size_t(status)]);
}

std::optional<CollectRecord::Status> CollectRecord::statusNamed(const QString& name)
{
    for (std::size_t i = 0; i < StatusNames.size(); ++i) {
        if (name == QLatin1String(StatusNames[i]))
            return Status(i);
    }
    return std::nullopt;
}
