#pragma once
// A small map kept as a sorted vector of (key, value) pairs: binary-search look-up, cache-friendly
// iteration, cheap for the few dozen entries most engine tables hold.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// The sorted vector behind vector_map: pairs ordered by key, one pair per key.
template<typename Key, typename Value, typename Compare, typename Allocator>
class sorted_vector
{
public:
    typedef std::pair<Key, Value> value_type;
    typedef std::vector<value_type, Allocator> container_type;
    typedef typename container_type::iterator iterator;
    typedef typename container_type::const_iterator const_iterator;

    explicit sorted_vector(const Compare& compare = Compare(), const Allocator& allocator = Allocator())
        : m_Compare(compare), m_Data(allocator)
    {
    }

    iterator lower_bound(const Key& key)
    {
        return std::lower_bound(m_Data.begin(), m_Data.end(), key, KeyLess(m_Compare));
    }
    const_iterator lower_bound(const Key& key) const
    {
        return std::lower_bound(m_Data.begin(), m_Data.end(), key, KeyLess(m_Compare));
    }
    iterator upper_bound(const Key& key)
    {
        return std::upper_bound(m_Data.begin(), m_Data.end(), key, KeyGreater(m_Compare));
    }
    const_iterator upper_bound(const Key& key) const
    {
        return std::upper_bound(m_Data.begin(), m_Data.end(), key, KeyGreater(m_Compare));
    }
    bool key_equal(const_iterator it, const Key& key) const
    {
        return it != m_Data.end() && !m_Compare(key, it->first);
    }

    Compare m_Compare;
    container_type m_Data;

private:
    struct KeyLess
    {
        explicit KeyLess(const Compare& c) : compare(c) {}
        bool operator()(const value_type& a, const Key& b) const { return compare(a.first, b); }
        const Compare& compare;
    };
    struct KeyGreater
    {
        explicit KeyGreater(const Compare& c) : compare(c) {}
        bool operator()(const Key& a, const value_type& b) const { return compare(a, b.first); }
        const Compare& compare;
    };
};

template<typename Key, typename Value, typename Compare = std::less<Key>,
         typename Allocator = std::allocator<std::pair<Key, Value> > >
class vector_map
{
    typedef sorted_vector<Key, Value, Compare, Allocator> storage_type;

public:
    typedef Key key_type;
    typedef Value mapped_type;
    typedef std::pair<Key, Value> value_type;
    typedef typename storage_type::iterator iterator;
    typedef typename storage_type::const_iterator const_iterator;
    typedef size_t size_type;

    explicit vector_map(const Compare& compare = Compare(), const Allocator& allocator = Allocator())
        : m_Storage(compare, allocator)
    {
    }

    iterator begin() { return m_Storage.m_Data.begin(); }
    iterator end() { return m_Storage.m_Data.end(); }
    const_iterator begin() const { return m_Storage.m_Data.begin(); }
    const_iterator end() const { return m_Storage.m_Data.end(); }
    size_t size() const { return m_Storage.m_Data.size(); }
    bool empty() const { return m_Storage.m_Data.empty(); }
    void clear() { m_Storage.m_Data.clear(); }
    void reserve(size_t count) { m_Storage.m_Data.reserve(count); }

    iterator lower_bound(const Key& key) { return m_Storage.lower_bound(key); }
    const_iterator lower_bound(const Key& key) const { return m_Storage.lower_bound(key); }
    iterator upper_bound(const Key& key) { return m_Storage.upper_bound(key); }
    const_iterator upper_bound(const Key& key) const { return m_Storage.upper_bound(key); }

    iterator find(const Key& key)
    {
        iterator it = m_Storage.lower_bound(key);
        return m_Storage.key_equal(it, key) ? it : end();
    }
    const_iterator find(const Key& key) const
    {
        const_iterator it = m_Storage.lower_bound(key);
        return m_Storage.key_equal(it, key) ? it : end();
    }
    size_t count(const Key& key) const { return find(key) != end() ? 1 : 0; }

    // The value under key; a missing key is inserted in key order with a default value.
    Value& operator[](const Key& key)
    {
        iterator it = m_Storage.lower_bound(key);
        if (m_Storage.key_equal(it, key))
            return it->second;
        if (it == end())
        {
            m_Storage.m_Data.push_back(value_type(key, Value()));
            return m_Storage.m_Data.back().second;
        }
        return m_Storage.m_Data.insert(it, value_type(key, Value()))->second;
    }

    // Inserts when the key is absent; the bool tells whether it was inserted.
    std::pair<iterator, bool> insert(const value_type& value)
    {
        iterator it = m_Storage.lower_bound(value.first);
        if (m_Storage.key_equal(it, value.first))
            return std::make_pair(it, false);
        return std::make_pair(m_Storage.m_Data.insert(it, value), true);
    }
    std::pair<iterator, bool> insert(const Key& key, const Value& value) { return insert(value_type(key, value)); }

    iterator erase(iterator position) { return m_Storage.m_Data.erase(position); }
    size_t erase(const Key& key)
    {
        iterator it = find(key);
        if (it == end())
            return 0;
        m_Storage.m_Data.erase(it);
        return 1;
    }

    void swap(vector_map& other) { std::swap(m_Storage, other.m_Storage); }

private:
    storage_type m_Storage;
};
