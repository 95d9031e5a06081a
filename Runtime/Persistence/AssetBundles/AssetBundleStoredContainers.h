#pragma once
// Sorted containers of bundle data that keep the order they were stored in. Reading must not
// re-sort (or merge) what the builder wrote ascending; lookups binary-search that order.
#include <stddef.h>

#include <functional>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

// A map kept as (key, value) pairs in the order they were stored. Reading must not re-sort
// what the builder wrote ascending; lookups binary-search that order.
template<class Key, class Value>
class StoredOrderVectorMap
{
public:
    typedef Key key_type;
    typedef Value mapped_type;
    typedef std::pair<Key, Value> value_type;
    typedef std::less<Key> key_compare;
    typedef typename std::vector<value_type>::iterator iterator;
    typedef typename std::vector<value_type>::const_iterator const_iterator;

    StoredOrderVectorMap() {}
    explicit StoredOrderVectorMap(const key_compare&) {}

    iterator begin() { return m_Data.begin(); }
    iterator end() { return m_Data.end(); }
    const_iterator begin() const { return m_Data.begin(); }
    const_iterator end() const { return m_Data.end(); }
    size_t size() const { return m_Data.size(); }
    bool empty() const { return m_Data.empty(); }
    void clear() { m_Data.clear(); }
    key_compare key_comp() const { return key_compare(); }
    void swap(StoredOrderVectorMap& other) { m_Data.swap(other.m_Data); }

    // Appends: the reader's element order is kept as it is.
    std::pair<iterator, bool> insert(const value_type& value)
    {
        m_Data.push_back(value);
        return std::make_pair(m_Data.end() - 1, true);
    }

    // Binary search over the stored order (ascending by key in every well-built bundle).
    const_iterator lower_bound(const Key& key) const
    {
        const_iterator first = m_Data.begin();
        size_t count = m_Data.size();
        while (count > 0)
        {
            size_t half = count / 2;
            const_iterator middle = first + (ptrdiff_t)half;
            if (middle->first < key)
            {
                first = middle + 1;
                count -= half + 1;
            }
            else
                count = half;
        }
        return first;
    }
    const_iterator find(const Key& key) const
    {
        const_iterator found = lower_bound(key);
        return found != m_Data.end() && !(key < found->first) ? found : m_Data.end();
    }

private:
    std::vector<value_type> m_Data;
};

template<class Key, class Value>
struct SerializeTraits<StoredOrderVectorMap<Key, Value> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "map"; }
    template<class TransferFunction>
    static void Transfer(StoredOrderVectorMap<Key, Value>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// Keys in stored order; stored exactly like a set.
template<class T>
class StoredOrderVectorSet
{
public:
    typedef T value_type;
    typedef typename std::vector<T>::const_iterator const_iterator;

    const_iterator begin() const { return m_Data.begin(); }
    const_iterator end() const { return m_Data.end(); }
    size_t size() const { return m_Data.size(); }
    bool empty() const { return m_Data.empty(); }
    void clear() { m_Data.clear(); }
    void push_back(const T& value) { m_Data.push_back(value); }

    std::vector<T>& GetStorage() { return m_Data; }

private:
    std::vector<T> m_Data;
};

template<class T>
struct SerializeTraits<StoredOrderVectorSet<T> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "set"; }
    template<class TransferFunction>
    static void Transfer(StoredOrderVectorSet<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.GetStorage());
    }
};
