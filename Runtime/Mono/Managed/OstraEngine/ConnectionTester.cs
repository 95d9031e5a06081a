namespace OstraEngine
{
    // What the connection test found out about reaching this machine.
    public enum ConnectionTesterStatus
    {
        Error = -2,
        Undetermined = -1,
        PublicAddressReachable = 2,
        PublicAddressPortBlocked = 3,
        PublicAddressNoServer = 4,
        PortRestrictedConeNat = 5,
        SymmetricNat = 6,
        FullConeNat = 7,
        AddressRestrictedConeNat = 8
    }
}
