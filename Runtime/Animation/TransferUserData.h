#pragma once
// The readers and the type-tree declaration carry user data that can be set (the animation core
// reads its records through the allocator found there); the writers carry none. The readers also
// tell how many bytes of their range are left, which bounds what a stored size may reserve.
#include <stddef.h>

#include <type_traits>
#include <utility>

template<class T, class = void>
struct HasSetUserData : std::false_type
{
};
template<class T>
struct HasSetUserData<T, std::void_t<decltype(std::declval<T&>().SetUserData(nullptr))> > : std::true_type
{
};

template<class TransferFunction>
void SetTransferUserData(TransferFunction& transfer, void* data)
{
    if constexpr (HasSetUserData<TransferFunction>::value)
        transfer.SetUserData(data);
}

template<class T, class = void>
struct HasCachedReader : std::false_type
{
};
template<class T>
struct HasCachedReader<T, std::void_t<decltype(std::declval<T&>().GetCachedReader().GetBytesLeft())> > : std::true_type
{
};

// What is left of a reader's range; 0 for any other transfer.
template<class TransferFunction>
size_t GetTransferBytesLeft(TransferFunction& transfer)
{
    if constexpr (HasCachedReader<TransferFunction>::value)
        return transfer.GetCachedReader().GetBytesLeft();
    else
        return 0;
}

// Whether a reader ran past its range or met corrupt data; false for any other transfer.
template<class TransferFunction>
bool TransferReadFailed(TransferFunction& transfer)
{
    if constexpr (HasCachedReader<TransferFunction>::value)
        return transfer.GetCachedReader().IsOutOfBounds();
    else
        return false;
}
