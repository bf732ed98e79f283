#include "FirstMeetings.h"

#include "ShownText.h"

std::size_t FirstMeetings::FileKeyHash::operator()(const FileKey& file) const
{
    const auto [device, inode, car] = file;
    return std::hash<ino_t>()(inode) ^ (std::hash<dev_t>()(device) << 1) ^ std::hash<const Car*>()(car);
}

bool FirstMeetings::take(const FoundDescriptor& found, std::optional<QString>* told)
{
    told->reset();
    if (found.kind == FoundDescriptor::Kind::Notice)
        return found.inode == 0 || m_linksTold.insert({found.device, found.inode}).second;
    if (found.kind != FoundDescriptor::Kind::Descriptor || !found.error.isEmpty() || !found.car)
        return true;
    const auto [met, first] = m_met.try_emplace({found.device, found.inode, found.car}, m_paths.size());
    if (first) {
        m_paths.append(found.path).append('\0');
        return true;
    }
    *told = QStringLiteral("%1: the same file as %2, checked once")
                .arg(ShownText::name(found.path), ShownText::name(m_paths.constData() + met->second));
    return false;
}
